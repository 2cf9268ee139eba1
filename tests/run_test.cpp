#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

#include "expected_output.h"
#include "processes.h"
#include "programs.h"
#ifndef _WIN32
#endif

namespace {

// text as the program writes it: on Windows the C runtime's text mode
// writes the line end as CR LF.
std::string native(const std::string& text)
{
#ifdef _WIN32
    return with_crlf(text);
#else
    return text;
#endif
}

const std::string expected = native(expected_output);

class AnyKey : public testing::TestWithParam<key> {};

TEST_P(AnyKey, PrintsBothListingsExactlyAndExitsZero)
{
    const std::string in = temp_path("in");
    const std::string out = temp_path("out");
    write_file(in, GetParam().bytes);

    const outcome r = run_to_end(LIST_TRANSFORM, in, out);

    ASSERT_TRUE(r.exited) << "killed: it did not end by itself";
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(read_file(out), expected);
    EXPECT_EQ(r.err, "");
}

INSTANTIATE_TEST_SUITE_P(Input, AnyKey,
                         testing::Values(key{"letter", "x"}, key{"enter", "\n"},
                                         key{"escape", "\x1B"},
                                         key{"zero_byte", std::string(1, '\0')},
                                         key{"high_byte", "\xFF"}, key{"several_keys", "abc\n"},
                                         key{"end_of_input", ""}),
                         [](const testing::TestParamInfo<key>& info) { return info.param.name; });

#ifndef _WIN32
TEST(Input, NullOrClosedEndsTheWaitAtOnce)
{
    for (const std::string in : {"/dev/null", ""}) {
        const std::string out = temp_path("out");
        const outcome r = run_to_end(LIST_TRANSFORM, in, out);
        ASSERT_TRUE(r.exited) << "standard input " << (in.empty() ? "closed" : in);
        EXPECT_EQ(r.code, 0);
        EXPECT_EQ(read_file(out), expected);
    }
}

// A parent may hand over a non-blocking pipe and keep writing to it: the
// wait goes on, asleep, until a byte comes, and the flag it shares stays.
// The byte is written once the program has written both listings and
// sleeps: a program that read in a loop, or ended at once, never would.
TEST(Input, NonBlockingPipeStillWaitsForAByte)
{
    int ends[2];
    ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
    fcntl(ends[0], F_SETFL, O_NONBLOCK);
    const std::string out = temp_path("out");
    bool asleep = false;
    bool wrote = false;
    std::thread writer([&] {
        const pid_t program = child_of(getpid());
        asleep = program > 0 && within_patience([&] {
                     return read_file(out) == expected && state_of(program) == 'S';
                 });
        wrote = write(ends[1], "x", 1) == 1;
        close(ends[1]);
    });
    const outcome r = run_to_end(LIST_TRANSFORM, ends[0], out);
    writer.join();
    ASSERT_TRUE(wrote) << "the byte was not written";
    const int flags = fcntl(ends[0], F_GETFL);
    close(ends[0]);

    EXPECT_TRUE(asleep) << "it never slept waiting for the byte";
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(read_file(out), expected);
    EXPECT_NE(flags & O_NONBLOCK, 0) << "the flag it shares was changed";
}

// Every write failing, or only the last flush: a file that may grow no
// further than 60 of the 94 bytes. Standard output open for reading only
// fails every write, which a library loaded before main (faketime's) cannot
// undo, as it could a closed descriptor by opening a file there.
TEST(Output, FailedWriteIsReportedWithExitOne)
{
    struct failure {
        const char* name;
        how_to_run how;
        std::string message;
    };
    const std::string in = temp_path("in");
    write_file(in, "x");
    const failure failures[] = {
        {"full",
         {.in = in, .out = "/dev/full"},
         "list_transform: write error: No space left on device\n"},
        {"read_only",
         {.in = in, .out = temp_path("read_only"), .out_read_only = true},
         "list_transform: write error: Bad file descriptor\n"},
        {"too_large_at_the_last_flush",
         {.in = in, .out = temp_path("out"), .file_size = 60},
         "list_transform: write error: File too large\n"},
    };
    for (const failure& f : failures) {
        const outcome r = run_to_end(LIST_TRANSFORM, f.how);
        ASSERT_TRUE(r.exited) << f.name;
        EXPECT_EQ(r.code, 1) << f.name;
        EXPECT_EQ(r.err, f.message) << f.name;
    }
    const std::string written = read_file(temp_path("out"));
    EXPECT_EQ(written, expected.substr(0, 60)) << "what fitted";
}

// A reader that has gone, as head -c 10 goes after ten bytes, before the
// program writes: the write ends it by SIGPIPE, as it ends any program;
// with SIGPIPE ignored, the write fails and is reported, with status 1.
TEST(Output, AReaderGoneEndsItBySigpipeOrIfIgnoredIsAWriteError)
{
    const std::string in = temp_path("in");
    write_file(in, "x");
    int ends[2];
    ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
    close(ends[0]);

    const outcome by_default = run_to_end(LIST_TRANSFORM, {.in = in, .out_fd = ends[1]});
    const outcome ignored =
        run_to_end(LIST_TRANSFORM, {.in = in, .out_fd = ends[1], .sigpipe_ignored = true});
    close(ends[1]);

    EXPECT_FALSE(by_default.exited) << "exit status " << by_default.code;
    EXPECT_EQ(by_default.signal, SIGPIPE) << strsignal(by_default.signal);
    EXPECT_EQ(by_default.err, "");
    ASSERT_TRUE(ignored.exited) << "ended by " << strsignal(ignored.signal);
    EXPECT_EQ(ignored.code, 1);
    EXPECT_EQ(ignored.err, "list_transform: write error: Broken pipe\n");
}
#else
// What Windows shows in the program's file properties.
TEST(VersionResource, NamesTheProgramItsVersionAndItsCopyright)
{
    DWORD ignored = 0;
    const std::wstring program = wide(LIST_TRANSFORM);
    const DWORD size = GetFileVersionInfoSizeW(program.c_str(), &ignored);
    ASSERT_GT(size, 0U) << "no version resource";
    std::vector<char> info(size);
    ASSERT_TRUE(GetFileVersionInfoW(program.c_str(), 0, size, info.data()));
    // The strings as Explorer finds them: through the language and code
    // page that the translation block names.
    void* translation = nullptr;
    UINT translation_length = 0;
    ASSERT_TRUE(VerQueryValueA(info.data(), "\\VarFileInfo\\Translation", &translation,
                               &translation_length) != 0 &&
                translation_length >= 2 * sizeof(WORD))
        << "no translation block";
    const auto* language = static_cast<const WORD*>(translation);
    char block[9];
    std::snprintf(block, sizeof block, "%04X%04X", language[0], language[1]);
    EXPECT_STREQ(block, "040904B0") << "not U.S. English in Unicode";
    const auto value = [&info, &block](const std::string& name) {
        const std::string path = "\\StringFileInfo\\" + std::string(block) + "\\" + name;
        void* text = nullptr;
        UINT length = 0;
        return VerQueryValueA(info.data(), path.c_str(), &text, &length) != 0 && length > 0
                   ? std::string(static_cast<const char*>(text))
                   : "(none)";
    };
    EXPECT_EQ(value("ProductName"), "list_transform");
    EXPECT_EQ(value("FileDescription"), PROJECT_DESCRIPTION);
    EXPECT_EQ(value("CompanyName"), PROJECT_VENDOR);
    EXPECT_EQ(value("FileVersion"), PROJECT_VERSION);
    EXPECT_EQ(value("ProductVersion"), PROJECT_VERSION);
    EXPECT_EQ(value("InternalName"), "list_transform");
    EXPECT_EQ(value("OriginalFilename"), "list_transform.exe");
    EXPECT_EQ(value("LegalCopyright"), PROJECT_COPYRIGHT);

    // The numbers Windows compares versions by: the version and a 0.
    void* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueA(info.data(), "\\", &fixed, &length));
    const auto* version = static_cast<const VS_FIXEDFILEINFO*>(fixed);
    const auto numbers = [](DWORD high, DWORD low) {
        return std::to_string(HIWORD(high)) + "." + std::to_string(LOWORD(high)) + "." +
               std::to_string(HIWORD(low)) + "." + std::to_string(LOWORD(low));
    };
    EXPECT_EQ(numbers(version->dwFileVersionMS, version->dwFileVersionLS), PROJECT_VERSION ".0");
    EXPECT_EQ(numbers(version->dwProductVersionMS, version->dwProductVersionLS),
              PROJECT_VERSION ".0");
}
#endif

// The same run linked with an allocator whose n-th allocation fails, n
// taken from FAIL_ALLOCATION.
TEST(OutOfMemory, EveryFailedAllocationEndsTheRunWithAMessage)
{
    const std::string in = temp_path("in");
    write_file(in, "x");
    int n = 1;
    for (;; ++n) {
        ASSERT_LT(n, 1000) << "the run never completed";
        const std::string out = temp_path("out");
        const outcome r =
            run_to_end(FAILING_NEW, in, out, {"FAIL_ALLOCATION=" + std::to_string(n)});
        ASSERT_TRUE(r.exited) << "allocation " << n << ": killed";
        if (r.code == 0) {
            EXPECT_EQ(read_file(out), expected);
            break;
        }
        EXPECT_EQ(r.code, 1) << "allocation " << n;
        EXPECT_EQ(r.err, native("list_transform: out of memory\n")) << "allocation " << n;
        const std::string written = read_file(out);
        EXPECT_EQ(written, expected.substr(0, written.size()))
            << "allocation " << n << ": what was written is the start of the output";
    }
    // Ten list nodes at least were made to fail.
    EXPECT_GT(n, 10);
}

} // namespace

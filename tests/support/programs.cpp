/*
 * Keeps a test process's scratch files in one folder and copies file bytes untranslated, so
 * comparisons see exact line ends.
 */
#include "programs.h"

#include <filesystem>
#include <fstream>
#include <ios>
#include <iterator>
#include <random>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// Removes the scratch folder when the test process ends.
struct scratch_folder {
    fs::path path = fs::temp_directory_path() /
                    ("list_transform_test_" + std::to_string(std::random_device{}()));
    scratch_folder() { fs::create_directories(path); }
    ~scratch_folder()
    {
        // Without the error code, a failed removal could throw from the destructor and terminate
        // the process.
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
};

} // namespace

std::string temp_path(const std::string& name)
{
    static const scratch_folder folder;
    return (folder.path / name).string();
}

std::string with_crlf(const std::string& text)
{
    std::string crlf;
    for (const char c : text) {
        if (c == '\n') {
            // An existing CR is kept: "a\r\n" becomes "a\r\r\n".
            crlf += '\r';
        }
        crlf += c;
    }
    return crlf;
}

std::string read_file(const std::string& path)
{
    // A file that cannot be opened reads as empty.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_file(const std::string& path, const std::string& bytes)
{
    // The temporary stream closes, and so flushes, before the function returns.
    std::ofstream(path, std::ios::binary) << bytes;
}

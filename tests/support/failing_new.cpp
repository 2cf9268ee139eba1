// Replaces the global allocation function for the test build of the program:
// the n-th allocation throws std::bad_alloc, n taken from the environment
// variable FAIL_ALLOCATION. Without it nothing fails.

#include <cstdlib>
#include <new>

namespace {

long countdown = [] {
    const char* n = std::getenv("FAIL_ALLOCATION");
    return n == nullptr ? 0L : std::atol(n);
}();

} // namespace

void* operator new(std::size_t size)
{
    if (countdown > 0) {
        --countdown;
        if (countdown == 0) {
            throw std::bad_alloc();
        }
    }
    if (void* p = std::malloc(size == 0 ? 1 : size)) {
        return p;
    }
    throw std::bad_alloc();
}

void operator delete(void* p) noexcept
{
    std::free(p);
}

void operator delete(void* p, std::size_t /*size*/) noexcept
{
    std::free(p);
}

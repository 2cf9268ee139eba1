#pragma once

// The square of x, wrapped to 32 bits as two's complement. The product is
// taken in unsigned arithmetic, where wrapping is defined; a signed product
// that overflows would be undefined behaviour.
inline int square(int x)
{
    const auto u = static_cast<unsigned>(x);
    return static_cast<int>(u * u);
}

// Whether the tests run under the address sanitizer, which reserves terabytes of address space
// for its shadow memory and adds memory of its own: a test that caps a child's address space
// leaves it unlimited there, and a memory bound is wider.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

#ifndef BRIXO_TESTS_SUPPORT_SANITIZERS_H_
#define BRIXO_TESTS_SUPPORT_SANITIZERS_H_

namespace brixo::test {

// Sanitizers keep freed memory aside for a while and add their own books:
// under them the resident size tells nothing about what the code holds.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
inline constexpr bool kSanitized = true;
#else
inline constexpr bool kSanitized = false;
#endif
#else
inline constexpr bool kSanitized = false;
#endif

}  // namespace brixo::test

#endif  // BRIXO_TESTS_SUPPORT_SANITIZERS_H_

#ifndef BRIXO_CORE_UTILS_COLOR_UTILS_H_
#define BRIXO_CORE_UTILS_COLOR_UTILS_H_

extern "C" {

// A stable number in 0..n-1 for a text (the colour index of a name): the
// character codes of the text's MD5 hex digits, summed, modulo n. A null
// text counts as empty; n = 0 gives 0.
unsigned int lucky_uint_from_string(const char* text, unsigned int n);
}

#endif  // BRIXO_CORE_UTILS_COLOR_UTILS_H_

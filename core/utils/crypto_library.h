#ifndef BRIXO_CORE_UTILS_CRYPTO_LIBRARY_H_
#define BRIXO_CORE_UTILS_CRYPTO_LIBRARY_H_

namespace brixo {

// Sets OpenSSL up for the whole process, once; every user of the library
// calls it first. OpenSSL would otherwise free its state at exit, while a
// thread that outlives main (an XMPP engine ending its TLS connection) may
// still use it, and that thread's own state would never be freed.
void UseCryptoLibrary();

}  // namespace brixo

#endif  // BRIXO_CORE_UTILS_CRYPTO_LIBRARY_H_

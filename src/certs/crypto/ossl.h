// RAII ownership of OpenSSL objects, the OpenSSL error queue as a message,
// and the library context through which every algorithm of this module is
// fetched.
//
// Every OpenSSL object is put into one of the unique_ptr aliases below the
// moment it is created. Nothing here needs the deprecated OpenSSL interfaces.
#pragma once

#include <openssl/bn.h>
#include <openssl/core.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>
#include <openssl/param_build.h>
#include <openssl/provider.h>

#include <memory>
#include <string>
#include <string_view>

#include "certs/base/error.h"

namespace olvanta::crypto {

// A deleter that calls `Free`: std::unique_ptr<T, FreeWith<T_free>>.
template <auto Free>
struct FreeWith {
  template <class T>
  void operator()(T* p) const {
    Free(p);
  }
};

using MdCtxPtr = std::unique_ptr<EVP_MD_CTX, FreeWith<EVP_MD_CTX_free>>;
using PkeyPtr = std::unique_ptr<EVP_PKEY, FreeWith<EVP_PKEY_free>>;
using PkeyCtxPtr = std::unique_ptr<EVP_PKEY_CTX, FreeWith<EVP_PKEY_CTX_free>>;
using CipherCtxPtr = std::unique_ptr<EVP_CIPHER_CTX, FreeWith<EVP_CIPHER_CTX_free>>;
using MacPtr = std::unique_ptr<EVP_MAC, FreeWith<EVP_MAC_free>>;
using MacCtxPtr = std::unique_ptr<EVP_MAC_CTX, FreeWith<EVP_MAC_CTX_free>>;
using KdfPtr = std::unique_ptr<EVP_KDF, FreeWith<EVP_KDF_free>>;
using KdfCtxPtr = std::unique_ptr<EVP_KDF_CTX, FreeWith<EVP_KDF_CTX_free>>;
using MdPtr = std::unique_ptr<EVP_MD, FreeWith<EVP_MD_free>>;
using CipherPtr = std::unique_ptr<EVP_CIPHER, FreeWith<EVP_CIPHER_free>>;
using ParamBldPtr = std::unique_ptr<OSSL_PARAM_BLD, FreeWith<OSSL_PARAM_BLD_free>>;
using ParamPtr = std::unique_ptr<OSSL_PARAM, FreeWith<OSSL_PARAM_free>>;
using BignumPtr = std::unique_ptr<BIGNUM, FreeWith<BN_free>>;
// For secret values (private scalars): the memory is wiped when freed.
using SecretBignumPtr = std::unique_ptr<BIGNUM, FreeWith<BN_clear_free>>;
using BnCtxPtr = std::unique_ptr<BN_CTX, FreeWith<BN_CTX_free>>;
using EcGroupPtr = std::unique_ptr<EC_GROUP, FreeWith<EC_GROUP_free>>;
using EcPointPtr = std::unique_ptr<EC_POINT, FreeWith<EC_POINT_free>>;
using LibCtxPtr = std::unique_ptr<OSSL_LIB_CTX, FreeWith<OSSL_LIB_CTX_free>>;
using ProviderPtr = std::unique_ptr<OSSL_PROVIDER, FreeWith<OSSL_PROVIDER_unload>>;

// Takes every entry of this thread's OpenSSL error queue and empties it.
// Returns the entries' reason texts joined by "; " (the empty text when the
// queue was empty).
std::string TakeOpenSslErrors();

// An Error whose message is `sentence`, followed by " (" + the OpenSSL
// reasons + ")" when the error queue holds any. Clears the queue.
Error OpenSslError(std::string_view sentence);

// The library context of this program, created on first use (thread-safe) and
// kept until the process ends. The default provider is loaded into it, and the
// legacy provider when the installation has one (it serves RC2 only; without
// it RC2 is "not supported" and nothing else changes). Never null: a context
// without the default provider is a broken installation and aborts the
// program.
OSSL_LIB_CTX* LibCtx();

// True when the legacy provider could be loaded into LibCtx().
bool LegacyProviderLoaded();

}  // namespace olvanta::crypto

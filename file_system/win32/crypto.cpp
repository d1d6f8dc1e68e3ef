// The Win32 side of the cryptography: CNG.  bcrypt.dll is loaded from the
// system folder when first needed (a package without encrypted entries
// never loads it), and its providers are opened once, by
// BCryptOpenAlgorithmProvider: the BCRYPT_*_ALG_HANDLE pseudo-handles need
// Windows 10.  Provider handles serve every thread at once; each key and
// hash object serves one.  Since Windows 7 CNG keeps the objects' memory
// itself when no buffer is given.
#include "file_system/crypto.h"

#include <windows.h>
#include <bcrypt.h>

#include "file_system/win32/system_library.h"

namespace io::platform {

namespace {

// The calls of bcrypt.dll used, and the providers opened once.
struct Cng {
    decltype(&BCryptOpenAlgorithmProvider) openAlgorithmProvider = nullptr;
    decltype(&BCryptSetProperty) setProperty = nullptr;
    decltype(&BCryptGenerateSymmetricKey) generateSymmetricKey = nullptr;
    decltype(&BCryptEncrypt) encrypt = nullptr;
    decltype(&BCryptDestroyKey) destroyKey = nullptr;
    decltype(&BCryptCreateHash) createHash = nullptr;
    decltype(&BCryptHashData) hashData = nullptr;
    decltype(&BCryptFinishHash) finishHash = nullptr;
    decltype(&BCryptDestroyHash) destroyHash = nullptr;
    decltype(&BCryptDeriveKeyPBKDF2) deriveKeyPbkdf2 = nullptr;
    decltype(&BCryptGenRandom) genRandom = nullptr;
    BCRYPT_ALG_HANDLE aesEcb = nullptr;    // AES, chaining mode ECB
    BCRYPT_ALG_HANDLE hmacSha1 = nullptr;  // SHA-1 as HMAC, also PBKDF2's
    BCRYPT_ALG_HANDLE random = nullptr;    // the system's generator
};

template <typename Call>
bool bind(HMODULE library, const char* name, Call& call) {
    call = reinterpret_cast<Call>(reinterpret_cast<void*>(GetProcAddress(library, name)));
    return call != nullptr;
}

bool load(Cng& cng) {
    HMODULE library = win32::loadSystemLibrary(L"bcrypt.dll");
    if (library == nullptr) return false;
    if (!bind(library, "BCryptOpenAlgorithmProvider", cng.openAlgorithmProvider) ||
        !bind(library, "BCryptSetProperty", cng.setProperty) ||
        !bind(library, "BCryptGenerateSymmetricKey", cng.generateSymmetricKey) ||
        !bind(library, "BCryptEncrypt", cng.encrypt) || !bind(library, "BCryptDestroyKey", cng.destroyKey) ||
        !bind(library, "BCryptCreateHash", cng.createHash) || !bind(library, "BCryptHashData", cng.hashData) ||
        !bind(library, "BCryptFinishHash", cng.finishHash) || !bind(library, "BCryptDestroyHash", cng.destroyHash) ||
        !bind(library, "BCryptDeriveKeyPBKDF2", cng.deriveKeyPbkdf2) ||
        !bind(library, "BCryptGenRandom", cng.genRandom)) {
        return false;
    }
    if (!BCRYPT_SUCCESS(cng.openAlgorithmProvider(&cng.aesEcb, BCRYPT_AES_ALGORITHM, nullptr, 0)) ||
        !BCRYPT_SUCCESS(cng.setProperty(cng.aesEcb, BCRYPT_CHAINING_MODE,
                                        reinterpret_cast<PUCHAR>(const_cast<wchar_t*>(BCRYPT_CHAIN_MODE_ECB)),
                                        sizeof BCRYPT_CHAIN_MODE_ECB, 0)) ||
        !BCRYPT_SUCCESS(cng.openAlgorithmProvider(&cng.hmacSha1, BCRYPT_SHA1_ALGORITHM, nullptr,
                                                  BCRYPT_ALG_HANDLE_HMAC_FLAG)) ||
        !BCRYPT_SUCCESS(cng.openAlgorithmProvider(&cng.random, BCRYPT_RNG_ALGORITHM, nullptr, 0))) {
        return false;
    }
    return true;
}

// The library and its providers, loaded by the first caller of any thread
// (a static's initialisation, which callers of other threads wait for);
// nullptr when the system cannot give them.  They stay for the process.
const Cng* cng() {
    static Cng loaded;
    static const bool usable = load(loaded);
    return usable ? &loaded : nullptr;
}

// CNG counts in 32-bit lengths.
constexpr std::size_t kLongestCall = 1u << 30;

class CngAes : public AesEncryption {
public:
    CngAes(const Cng& cng, BCRYPT_KEY_HANDLE key) : cng_(cng), key_(key) {}
    ~CngAes() override { cng_.destroyKey(key_); }

    bool encryptBlocks(const std::uint8_t* in, std::uint8_t* out, std::size_t count) override {
        std::size_t bytes = count * kAesBlockLength;
        while (bytes > 0) {
            const ULONG piece = static_cast<ULONG>(bytes < kLongestCall ? bytes : kLongestCall);
            ULONG done = 0;
            if (!BCRYPT_SUCCESS(cng_.encrypt(key_, const_cast<PUCHAR>(in), piece, nullptr, nullptr, 0, out, piece,
                                             &done, 0)) ||
                done != piece) {
                return false;
            }
            in += piece;
            out += piece;
            bytes -= piece;
        }
        return true;
    }

private:
    const Cng& cng_;
    BCRYPT_KEY_HANDLE key_;  // holds the key schedule; destroying it wipes it
};

class CngHmacSha1 : public HmacSha1 {
public:
    CngHmacSha1(const Cng& cng, BCRYPT_HASH_HANDLE hash) : cng_(cng), hash_(hash) {}
    ~CngHmacSha1() override { cng_.destroyHash(hash_); }

    bool update(const std::uint8_t* data, std::size_t length) override {
        while (length > 0) {
            const ULONG piece = static_cast<ULONG>(length < kLongestCall ? length : kLongestCall);
            if (!BCRYPT_SUCCESS(cng_.hashData(hash_, const_cast<PUCHAR>(data), piece, 0))) return false;
            data += piece;
            length -= piece;
        }
        return true;
    }
    bool finish(std::uint8_t (&code)[kSha1Length]) override {
        return BCRYPT_SUCCESS(cng_.finishHash(hash_, code, kSha1Length, 0));
    }

private:
    const Cng& cng_;
    BCRYPT_HASH_HANDLE hash_;  // the keyed state; destroying it wipes it
};

}  // namespace

std::unique_ptr<AesEncryption> makeAesEncryption(const std::uint8_t* key, std::size_t length) {
    const Cng* system = cng();
    if (system == nullptr || (length != 16 && length != 24 && length != 32)) return nullptr;
    BCRYPT_KEY_HANDLE handle = nullptr;
    if (!BCRYPT_SUCCESS(system->generateSymmetricKey(system->aesEcb, &handle, nullptr, 0, const_cast<PUCHAR>(key),
                                                     static_cast<ULONG>(length), 0))) {
        return nullptr;
    }
    return std::make_unique<CngAes>(*system, handle);
}

std::unique_ptr<HmacSha1> makeHmacSha1(const std::uint8_t* key, std::size_t length) {
    const Cng* system = cng();
    if (system == nullptr || length >= kLongestCall) return nullptr;
    BCRYPT_HASH_HANDLE handle = nullptr;
    if (!BCRYPT_SUCCESS(system->createHash(system->hmacSha1, &handle, nullptr, 0, const_cast<PUCHAR>(key),
                                           static_cast<ULONG>(length), 0))) {
        return nullptr;
    }
    return std::make_unique<CngHmacSha1>(*system, handle);
}

// Format notes: an empty password is passed by a pointer to a byte all
// the same, as some versions of CNG refuse a null one.
bool pbkdf2HmacSha1(const std::uint8_t* password, std::size_t passwordLength, const std::uint8_t* salt,
                    std::size_t saltLength, std::uint32_t iterations, std::uint8_t* key, std::size_t length) {
    const Cng* system = cng();
    if (system == nullptr || iterations == 0 || passwordLength >= kLongestCall || saltLength >= kLongestCall ||
        length >= kLongestCall) {
        return false;
    }
    std::uint8_t none = 0;
    return BCRYPT_SUCCESS(system->deriveKeyPbkdf2(
        system->hmacSha1, const_cast<PUCHAR>(passwordLength != 0 ? password : &none),
        static_cast<ULONG>(passwordLength), const_cast<PUCHAR>(saltLength != 0 ? salt : &none),
        static_cast<ULONG>(saltLength), iterations, key, static_cast<ULONG>(length), 0));
}

bool randomBytes(std::uint8_t* buffer, std::size_t length) {
    const Cng* system = cng();
    if (system == nullptr || length >= kLongestCall) return false;
    return BCRYPT_SUCCESS(system->genRandom(system->random, buffer, static_cast<ULONG>(length), 0));
}

void wipeBytes(void* data, std::size_t length) { SecureZeroMemory(data, length); }

}  // namespace io::platform

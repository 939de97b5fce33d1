#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

struct evp_md_ctx_st;

namespace sonvia::installer {

// SHA-256 over data that comes in pieces.
class Sha256 {
public:
    Sha256();
    ~Sha256();

    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    void Add(const void* data, size_t size);
    // The digest as 64 lower-case hexadecimal digits; ends the computation.
    std::string FinishHex();

    // `text` as 64 lower-case hexadecimal digits, or nothing when it is not
    // exactly 64 hexadecimal digits (surrounding blanks aside).
    static std::optional<std::string> NormalizeHex(const std::string& text);

private:
    struct ContextDeleter {
        void operator()(evp_md_ctx_st* context) const;
    };
    std::unique_ptr<evp_md_ctx_st, ContextDeleter> mContext;
};

} // namespace sonvia::installer

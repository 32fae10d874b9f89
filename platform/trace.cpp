/*
 * Collects a few plain fields in a fixed array, their texts run together in one string, and turns
 * them into a JSON object on the first read. Fields must all be added before that read, since
 * Build drops the texts and ends the plain state.
 */
#include "platform/trace.h"

#include "platform/check.h"

namespace momsim {

TraceFields::TraceFields(const char* numberKey, int64_t number, const char* textKey,
                         std::string text)
    : plain_(true), texts_(std::move(text)) {
    Number(numberKey, number);
    // The initializer already put the text in texts_, so only its length is recorded.
    Add(textKey, kText, 0, 0, static_cast<uint32_t>(texts_.size()));
}

TraceFields& TraceFields::Text(const char* key, std::string_view value) {
    texts_.append(value);
    return Add(key, kText, 0, 0, static_cast<uint32_t>(value.size()));
}

TraceFields& TraceFields::Add(const char* key, Type type, int64_t number, double real,
                              uint32_t length) {
    MOMSIM_CHECK(plain_ && count_ < kMaxPlain, "too many plain fields for a trace event");
    Field& f = fields_[count_++];
    f.key = key;
    f.length = length;
    f.type = type;
    if (type == kReal)
        f.real = real;
    else
        f.number = number;
    return *this;
}

void TraceFields::Build() const {
    json_ = nlohmann::json::object();
    size_t at = 0;
    for (size_t k = 0; k < count_; ++k) {
        const Field& f = fields_[k];
        switch (f.type) {
            case kNumber:
                json_[f.key] = f.number;
                break;
            case kReal:
                json_[f.key] = f.real;
                break;
            case kText:
                // Texts are cut out in the order added: for "ab" then "cde", `at` goes 0, 2, 5.
                json_[f.key] = texts_.substr(at, f.length);
                at += f.length;
                break;
        }
    }
    texts_ = {};
    plain_ = false;
}

const nlohmann::json& TraceFields::operator[](const std::string& key) const {
    // Static, so the reference returned for a missing key outlives the call.
    static const nlohmann::json kNull;
    const nlohmann::json& j = json();
    auto it = j.find(key);
    return it != j.end() ? *it : kNull;
}

}  // namespace momsim

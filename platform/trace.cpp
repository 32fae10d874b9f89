#include "platform/trace.h"

namespace momsim {

void TraceFields::Build() const {
    json_ = nlohmann::json::object();
    json_[numberKey_] = number_;
    json_[textKey_] = std::move(text_);
    numberKey_ = nullptr;
}

const nlohmann::json& TraceFields::operator[](const std::string& key) const {
    static const nlohmann::json kNull;
    const nlohmann::json& j = json();
    auto it = j.find(key);
    return it != j.end() ? *it : kNull;
}

}  // namespace momsim

#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

namespace momsim {

// What a trace event carries, read as a JSON object. Most events bring their JSON along. One sent
// very often (the runner's every command) may come as a number and a text under two names
// instead; its JSON is put together the first time anyone reads it, which in a quiet run that
// only looks at other kinds of event is never.
class TraceFields {
public:
    TraceFields() : json_(nlohmann::json::object()) {}
    TraceFields(nlohmann::json fields) : json_(std::move(fields)) {}  // NOLINT: as the JSON
    TraceFields(const char* numberKey, int64_t number, const char* textKey, std::string text)
        : numberKey_(numberKey), textKey_(textKey), number_(number), text_(std::move(text)) {}

    const nlohmann::json& json() const {
        if (numberKey_) Build();
        return json_;
    }
    operator const nlohmann::json&() const { return json(); }  // NOLINT: reads as the JSON

    // The reading side of the JSON, so callers may treat the fields as one.
    template <class... Args>
    decltype(auto) value(Args&&... args) const {
        return json().value(std::forward<Args>(args)...);
    }
    template <class Key>
    bool contains(Key&& key) const {
        return json().contains(std::forward<Key>(key));
    }
    // A missing key reads as null, as it did on a copy of the JSON.
    const nlohmann::json& operator[](const std::string& key) const;
    decltype(auto) items() const { return json().items(); }
    template <class... Args>
    std::string dump(Args&&... args) const {
        return json().dump(std::forward<Args>(args)...);
    }

private:
    void Build() const;

    mutable nlohmann::json json_;
    mutable const char* numberKey_ = nullptr;  // set while the JSON is still to be built
    const char* textKey_ = nullptr;
    int64_t number_ = 0;
    mutable std::string text_;
};

struct TraceEvent {
    uint64_t frame = 0;
    double time = 0;
    double realtime = 0;
    std::string kind;
    TraceFields fields;
};

}  // namespace momsim

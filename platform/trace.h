#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

namespace momsim {

// What a trace event carries, read as a JSON object. Most events bring their JSON along. One sent
// very often (the runner's every command, a sound played) may come as a few plain fields
// instead: numbers, reals and texts under names that are literals. Its JSON is put together the
// first time anyone reads it, which in a quiet run that only looks at other kinds of event is
// never.
class TraceFields {
public:
    static constexpr size_t kMaxPlain = 4;

    TraceFields() : json_(nlohmann::json::object()) {}
    TraceFields(nlohmann::json fields) : json_(std::move(fields)) {}  // NOLINT: as the JSON
    TraceFields(const char* numberKey, int64_t number, const char* textKey, std::string text);
    // No fields yet: add them with Number, Real and Text (at most kMaxPlain). Each name must
    // outlive the trace (a literal) and be given once.
    static TraceFields Plain() { return TraceFields(PlainTag{}); }
    TraceFields& Number(const char* key, int64_t value) { return Add(key, kNumber, value, 0); }
    TraceFields& Real(const char* key, double value) { return Add(key, kReal, 0, value); }
    TraceFields& Text(const char* key, std::string_view value);

    const nlohmann::json& json() const {
        if (plain_) Build();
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
    struct PlainTag {};
    explicit TraceFields(PlainTag) : plain_(true) {}
    enum Type : uint8_t { kNumber, kReal, kText };
    struct Field {
        const char* key;
        uint32_t length;  // of a text, whose characters follow the earlier texts' in texts_
        Type type;
        union {
            int64_t number;
            double real;
        };
    };
    TraceFields& Add(const char* key, Type type, int64_t number, double real, uint32_t length = 0);
    void Build() const;

    mutable nlohmann::json json_;
    mutable bool plain_ = false;  // set while the JSON is still to be built from fields_
    uint8_t count_ = 0;
    Field fields_[kMaxPlain] = {};
    mutable std::string texts_;
};

struct TraceEvent {
    uint64_t frame = 0;
    double time = 0;
    double realtime = 0;
    std::string kind;
    TraceFields fields;
};

}  // namespace momsim

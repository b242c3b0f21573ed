#include "party/strict_json.hpp"

#include <cstddef>
#include <utility>
#include <vector>

#include <fmt/format.h>

namespace lanewatch {
namespace {

using json = nlohmann::json;

// Builds the tree the way the library's own DOM builder does, but refuses a key that the
// object being filled already has. It keeps the path of the open containers so a failure
// can say where it happened.
class StrictDomBuilder : public nlohmann::json_sax<json> {
public:
    json root;
    std::string failure;

    bool null() override { return put(json(nullptr)); }
    bool boolean(bool value) override { return put(json(value)); }
    bool number_integer(number_integer_t value) override { return put(json(value)); }
    bool number_unsigned(number_unsigned_t value) override { return put(json(value)); }
    bool number_float(number_float_t value, const string_t&) override { return put(json(value)); }
    bool string(string_t& value) override { return put(json(std::move(value))); }
    bool binary(binary_t& value) override { return put(json::binary(std::move(value))); }

    bool start_object(std::size_t) override { return open(json::object()); }
    bool start_array(std::size_t) override { return open(json::array()); }
    bool end_object() override { return close(); }
    bool end_array() override { return close(); }

    bool key(string_t& name) override {
        Frame& frame = stack_.back();
        if (frame.node->contains(name)) {
            failure = fmt::format("{}duplicate key {}", where(), json(name).dump());
            return false;
        }
        frame.key = std::move(name);
        return true;
    }

    bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& ex) override {
        // The library counts characters read, the offending one included; report its 0-based
        // offset (the body's length when the input ended too early).
        failure = fmt::format("syntax error at byte {}: {}", position > 0 ? position - 1 : 0, detail_of(ex.what()));
        return false;
    }

private:
    struct Frame {
        json* node;
        std::string key;        // the member being read, for objects
        std::size_t index = 0;  // the element being read, for arrays
    };

    // Places a finished value at the current position; returns where it now lives.
    json* place(json value) {
        if (stack_.empty()) {
            root = std::move(value);
            return &root;
        }
        Frame& frame = stack_.back();
        if (frame.node->is_array()) {
            frame.node->push_back(std::move(value));
            ++frame.index;
            return &frame.node->back();
        }
        json& slot = (*frame.node)[frame.key];
        slot = std::move(value);
        return &slot;
    }

    bool put(json value) {
        place(std::move(value));
        return true;
    }

    bool open(json container) {
        // The element index of the enclosing array must name this container while it is open.
        std::string label = stack_.empty() ? std::string() : step_label(stack_.back());
        json* node = place(std::move(container));
        if (!stack_.empty() && stack_.back().node->is_array()) --stack_.back().index;
        path_.push_back(std::move(label));
        stack_.push_back(Frame{node, {}, 0});
        return true;
    }

    bool close() {
        stack_.pop_back();
        path_.pop_back();
        if (!stack_.empty() && stack_.back().node->is_array()) ++stack_.back().index;
        return true;
    }

    // Each step carries its own separator: a key may be empty or start with '[' itself.
    static std::string step_label(const Frame& frame) {
        if (frame.node->is_array()) return fmt::format("[{}]", frame.index);
        return "." + frame.key;
    }

    // "teams[0].members[2]: " for the innermost open container, "" at the top level.
    std::string where() const {
        std::string out;
        for (std::size_t i = 1; i < path_.size(); ++i) out += path_[i];
        if (out.starts_with('.')) out.erase(0, 1);
        return out.empty() ? out : out + ": ";
    }

    // The library's message without its "[json.exception...] parse error at line 1, column 18: "
    // preamble, since the byte offset already says where.
    static std::string detail_of(std::string_view what) {
        if (auto bracket = what.find("] "); what.starts_with("[json.exception") && bracket != what.npos) {
            what.remove_prefix(bracket + 2);
        }
        if (what.starts_with("parse error")) {
            if (auto colon = what.find(": "); colon != what.npos) what.remove_prefix(colon + 2);
        }
        return std::string(what);
    }

    std::vector<Frame> stack_;
    std::vector<std::string> path_;
};

}  // namespace

Result<json> read_strict_json(std::string_view bytes) {
    StrictDomBuilder builder;
    bool ok = false;
    try {
        ok = json::sax_parse(bytes.begin(), bytes.end(), &builder, json::input_format_t::json, true, false);
    } catch (const std::exception& ex) {  // allocation failures and the like
        return fail(std::string("cannot read JSON: ") + ex.what());
    }
    if (!ok) return fail(builder.failure.empty() ? std::string("invalid JSON") : builder.failure);
    return std::move(builder.root);
}

}  // namespace lanewatch

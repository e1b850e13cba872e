/*
 * Turns values, method calls and reply envelopes into tagged bytes and back. Writer and Reader
 * mirror each other: a value is one tag byte and its payload, and lists and maps recurse into
 * their elements. A call is two values in a row, the method name and the arguments; a reply is an
 * envelope byte followed by one value on success or three on error. Decoders refuse bytes left
 * over at the end. Malformed input surfaces as core::FormatException, a value that cannot be
 * encoded as core::ArgumentError.
 */
#include "platform/engine/method_codec.h"

#include <cstring>

#include "core/errors.h"

namespace engine {

namespace {

// These numbers are the wire format, written by Writer and matched by Reader, so both ends of a
// channel must agree on them. Booleans have no payload: the tag is the value.
enum Tag : std::uint8_t {
    tagNull = 0,
    tagTrue = 1,
    tagFalse = 2,
    tagInt = 3,
    tagDouble = 4,
    tagString = 5,
    tagBytes = 6,
    tagList = 7,
    tagMap = 8,
};

constexpr std::uint8_t envelopeSuccess = 0;
constexpr std::uint8_t envelopeError = 1;
// Bounds the recursion in both directions. The outermost value has depth 0, so a value inside 64
// nested lists still passes and one inside 65 is refused.
constexpr int maxDepth = 64;

class Writer {
public:
    Bytes out;
    void byte(std::uint8_t b) { out.push_back(b); }
    // Writes seven bits per byte, lowest first; a set high bit says that more follow. 300 becomes
    // AC 02: the cast keeps the low byte of 300 | 0x80, which is AC, and 300 >> 7 leaves 2.
    void size(std::uint64_t n) {
        while (n >= 0x80) {
            out.push_back(static_cast<std::uint8_t>(n | 0x80));
            n >>= 7;
        }
        out.push_back(static_cast<std::uint8_t>(n));
    }
    // Shifting puts the least significant byte first whatever the machine's own byte order: 258
    // gives 02 01 and six zero bytes.
    void fixed64(std::uint64_t v) {
        for (int i = 0; i < 8; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    void text(const std::string& s) {
        size(s.size());
        out.insert(out.end(), s.begin(), s.end());
    }
    void value(const Value& v, int depth) {
        if (depth > maxDepth) throw core::ArgumentError("Channel value nested too deeply.");
        switch (v.type()) {
        case Value::value_t::null: byte(tagNull); break;
        case Value::value_t::boolean: byte(v.get<bool>() ? tagTrue : tagFalse); break;
        case Value::value_t::number_integer:
        case Value::value_t::number_unsigned: {
            auto n = core::asInt64(v);
            // An unsigned number can lie above the signed range; it is refused here rather than
            // wrapped to a negative one.
            if (!n) throw core::ArgumentError("Channel integers are 64-bit signed.");
            byte(tagInt);
            fixed64(static_cast<std::uint64_t>(*n));
            break;
        }
        case Value::value_t::number_float: {
            const double d = v.get<double>();
            std::uint64_t bits;
            // Takes the bit pattern without a numeric conversion, so Reader restores the identical
            // double, including the sign of -0.0.
            std::memcpy(&bits, &d, sizeof bits);
            byte(tagDouble);
            fixed64(bits);
            break;
        }
        case Value::value_t::string: byte(tagString); text(v.get_ref<const std::string&>()); break;
        case Value::value_t::binary: {
            const auto& bin = v.get_binary();
            byte(tagBytes);
            size(bin.size());
            out.insert(out.end(), bin.begin(), bin.end());
            break;
        }
        case Value::value_t::array:
            byte(tagList);
            size(v.size());
            for (const auto& item : v) value(item, depth + 1);
            break;
        case Value::value_t::object:
            byte(tagMap);
            size(v.size());
            for (auto it = v.begin(); it != v.end(); ++it) {
                // Keys carry no tag, as they can only be text; Reader must therefore read them
                // with text(), not value().
                text(it.key());
                value(it.value(), depth + 1);
            }
            break;
        default: throw core::ArgumentError("Value cannot cross a channel.");
        }
    }
};

// Walks the bytes with i_ at the next unread one. Reads check what is left before they advance, so
// i_ never passes the end. The buffer is held by reference and must outlive the reader.
class Reader {
public:
    explicit Reader(const Bytes& b) : b_(b) {}
    bool atEnd() const { return i_ == b_.size(); }
    std::uint8_t byte() {
        need(1);
        return b_[i_++];
    }
    std::uint64_t size() {
        std::uint64_t n = 0;
        // Takes at most ten bytes, with shifts 0 to 63; if the tenth still announces another, the
        // loop ends in fail(). AC 02 gives 44 | (2 << 7), which is 300.
        for (int shift = 0; shift < 64; shift += 7) {
            const std::uint8_t b = byte();
            n |= static_cast<std::uint64_t>(b & 0x7F) << shift;
            if (!(b & 0x80)) {
                if (n > b_.size() - i_ && n > 0) {
                    // Every element takes at least one byte, so a count past the
                    // remaining bytes is malformed; this also bounds allocation.
                    fail();
                }
                return n;
            }
        }
        fail();
    }
    std::uint64_t fixed64() {
        need(8);
        std::uint64_t v = 0;
        for (int k = 0; k < 8; ++k) v |= static_cast<std::uint64_t>(b_[i_ + k]) << (8 * k);
        i_ += 8;
        return v;
    }
    std::string text() {
        const std::uint64_t n = size();
        need(n);
        std::string s(b_.begin() + static_cast<std::ptrdiff_t>(i_), b_.begin() + static_cast<std::ptrdiff_t>(i_ + n));
        i_ += n;
        return s;
    }
    // Consumes exactly one value and leaves i_ just behind it, which lets the decoders read
    // several values in a row.
    Value value(int depth) {
        if (depth > maxDepth) fail();
        switch (byte()) {
        case tagNull: return nullptr;
        case tagTrue: return true;
        case tagFalse: return false;
        // The cast brings negative numbers back: eight FF bytes become -1.
        case tagInt: return static_cast<std::int64_t>(fixed64());
        case tagDouble: {
            const std::uint64_t bits = fixed64();
            double d;
            std::memcpy(&d, &bits, sizeof d);
            return d;
        }
        case tagString: return text();
        case tagBytes: {
            const std::uint64_t n = size();
            need(n);
            Value::binary_t bin(std::vector<std::uint8_t>(b_.begin() + static_cast<std::ptrdiff_t>(i_),
                                                          b_.begin() + static_cast<std::ptrdiff_t>(i_ + n)));
            i_ += n;
            return Value::binary(std::move(bin));
        }
        case tagList: {
            const std::uint64_t n = size();
            Value list = Value::array();
            for (std::uint64_t k = 0; k < n; ++k) list.push_back(value(depth + 1));
            return list;
        }
        case tagMap: {
            const std::uint64_t n = size();
            Value map = Value::object();
            for (std::uint64_t k = 0; k < n; ++k) {
                // The key needs its own statement: an assignment evaluates its right side first
                // since C++17, so map[text()] = value(...) would read the value before its key.
                std::string key = text();
                // If a key occurs twice, the later value replaces the earlier one.
                map[key] = value(depth + 1);
            }
            return map;
        }
        default: fail();
        }
    }

private:
    void need(std::uint64_t n) const {
        // Compares with the bytes left because i_ + n could wrap around for a huge n and pass the
        // test.
        if (n > b_.size() - i_) fail();
    }
    [[noreturn]] static void fail() { throw core::FormatException("Malformed channel message."); }
    const Bytes& b_;
    std::size_t i_ = 0;
};

} // namespace

MethodReply MethodReply::success(Value value) {
    MethodReply r;
    r.kind = Kind::success;
    r.result = std::move(value);
    return r;
}

MethodReply MethodReply::error(std::string code, std::optional<std::string> message, Value details) {
    MethodReply r;
    r.kind = Kind::error;
    r.errorCode = std::move(code);
    r.errorMessage = std::move(message);
    r.errorDetails = std::move(details);
    return r;
}

MethodReply MethodReply::notImplemented() {
    return MethodReply{};
}

Bytes StandardMethodCodec::encodeValue(const Value& value) {
    Writer w;
    w.value(value, 0);
    // A member of a local object is not moved implicitly on return; without std::move the buffer
    // would be copied.
    return std::move(w.out);
}

Value StandardMethodCodec::decodeValue(const Bytes& bytes) {
    Reader r(bytes);
    Value v = r.value(0);
    if (!r.atEnd()) throw core::FormatException("Malformed channel message.");
    return v;
}

Bytes StandardMethodCodec::encodeMethodCall(const MethodCall& call) {
    Writer w;
    w.value(call.method, 0);
    w.value(call.arguments, 0);
    return std::move(w.out);
}

MethodCall StandardMethodCodec::decodeMethodCall(const Bytes& bytes) {
    Reader r(bytes);
    Value method = r.value(0);
    // Arguments are required even when there are none: encodeMethodCall then writes a null, and a
    // message that ends after the name fails in this read.
    Value arguments = r.value(0);
    if (!method.is_string() || !r.atEnd()) throw core::FormatException("Malformed method call.");
    return {method.get<std::string>(), std::move(arguments)};
}

Bytes StandardMethodCodec::encodeReply(const MethodReply& reply) {
    Writer w;
    switch (reply.kind) {
    case MethodReply::Kind::notImplemented: break;
    case MethodReply::Kind::success:
        w.byte(envelopeSuccess);
        w.value(reply.result, 0);
        break;
    case MethodReply::Kind::error:
        w.byte(envelopeError);
        w.value(reply.errorCode, 0);
        // A missing message travels as null, so the details stay the third value; decodeReply
        // turns null back into no message, while an empty text stays a text.
        w.value(reply.errorMessage ? Value(*reply.errorMessage) : Value(nullptr), 0);
        w.value(reply.errorDetails, 0);
        break;
    }
    return std::move(w.out);
}

MethodReply StandardMethodCodec::decodeReply(const Bytes& bytes) {
    // Must precede the first read, which would throw on an empty message.
    if (bytes.empty()) return MethodReply::notImplemented();
    Reader r(bytes);
    const std::uint8_t kind = r.byte();
    if (kind == envelopeSuccess) {
        Value v = r.value(0);
        if (!r.atEnd()) throw core::FormatException("Malformed reply.");
        return MethodReply::success(std::move(v));
    }
    if (kind != envelopeError) throw core::FormatException("Malformed reply.");
    Value code = r.value(0);
    Value message = r.value(0);
    Value details = r.value(0);
    if (!code.is_string() || !(message.is_string() || message.is_null()) || !r.atEnd()) {
        throw core::FormatException("Malformed reply.");
    }
    return MethodReply::error(code.get<std::string>(),
                              message.is_string() ? std::optional<std::string>(message.get<std::string>()) : std::nullopt,
                              std::move(details));
}

} // namespace engine

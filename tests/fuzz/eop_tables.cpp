// Fuzzing the Earth-orientation readers (finals2000A, EOP 14 and 20 C04, the
// plain table) on text in memory, and the interpolation of what they accept.
// Properties: a refusal is a MalformedFile naming the file and a line within
// the text; an accepted table has two nodes or more, increasing, finite and
// within the reader's bounds; at each node and midway between two, the
// interpolation either refuses (a gap, or a node alone between gaps:
// InvalidArgument) or gives finite values
// within a few times the bounds (Lagrange over nodes at most 1.5 times the
// smallest step apart), and at a node the node's own values.
#include <cmath>
#include <cstdint>
#include <string>

#include "pramutik/base/error.hpp"
#include "pramutik/earth/eop_table.hpp"
#include "tests/fuzz/fuzz_support.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace pramutik;
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string name = "fuzzed.eop";
    long lines = 1;
    for (char c : text) lines += c == '\n';
    EopTable t;
    try {
        t = ReadEopText(text, name);
    } catch (const Error& e) {
        fuzz::Require(e.code() == ErrorCode::MalformedFile, "a refusal that is no file fault");
        fuzz::Require(e.file() == name, "a refusal that does not name the file");
        fuzz::Require(e.line() >= 0 && e.line() <= lines, "a refusal naming a line outside the text");
        fuzz::Require(!e.message().empty(), "a refusal without a message");
        return 0;
    }
    fuzz::Require(t.nodes.size() >= 2, "an accepted table of fewer than two nodes");
    fuzz::Require(std::isfinite(t.maxStep) && t.maxStep > 0, "no step bound");
    for (std::size_t k = 0; k < t.nodes.size(); ++k) {
        const EopNode& n = t.nodes[k];
        fuzz::Require(std::isfinite(n.tt) && std::fabs(n.xp) <= 2 && std::fabs(n.yp) <= 2 &&
                          std::fabs(n.ut1MinusUtc) <= 1 && std::isfinite(n.ut1MinusTai),
                      "an accepted node out of bounds");
        if (k > 0) fuzz::Require(n.tt > t.nodes[k - 1].tt, "accepted nodes that do not increase");
        fuzz::Require(n.line >= 1 && n.line <= lines, "a node's line outside the text");
        for (int half = 0; half < 2; ++half) {
            if (half == 1 && k + 1 == t.nodes.size()) break;
            const extended at = half == 0 ? n.tt : (n.tt + t.nodes[k + 1].tt) / 2;
            EopValues v;
            try {
                v = InterpolateEop(t, t.mjd0, at * 86400);
            } catch (const Error& e) {
                // Refused: midway across a gap, or at a node that no other lies near (a run of one).
                const bool alone = (k == 0 || n.tt - t.nodes[k - 1].tt > t.maxStep) &&
                                   (k + 1 == t.nodes.size() || t.nodes[k + 1].tt - n.tt > t.maxStep);
                fuzz::Require(e.code() == ErrorCode::InvalidArgument && (half == 1 || alone),
                              "a node of a run refused, or no gap");
                continue;
            }
            fuzz::Require(std::isfinite(v.xp) && std::isfinite(v.yp) && std::isfinite(v.ut1MinusTai) &&
                              std::fabs(v.xp) <= 20 && std::fabs(v.yp) <= 20,
                          "an interpolated value out of bounds");
            if (half == 0)
                fuzz::Require(std::fabs(v.xp - n.xp) <= 1e-9L && std::fabs(v.ut1MinusTai - n.ut1MinusTai) <= 1e-9L,
                              "a node's own values not returned at the node");
        }
    }
    return 0;
}

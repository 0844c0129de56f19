// The conversion of a gravity-field model text into the model file of the
// batch program (see model_conversion.hpp).
#include "tools/modelconv/model_conversion.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pramutik {

namespace {

// Turns the text of a gravity-field model, in one of two input layouts, into the complete text of
// the batch program's model file; it opens no file itself. ConvertModel splits the text into
// lines, lets IsCof pick ReadCof or ReadGfc, and hands the Model they fill to ModelFileText.
// Numbers stay decimal text all the way: ParseDecimal takes them apart and FormatDecimal joins
// them again with a shifted exponent. Radius, GM and coefficients keep the line they came from,
// because a fault can show as late as the writing and Fail, which throws ModelInputError, must
// still name that line.
[[noreturn]] void Fail(int line, std::string message) { throw ModelInputError{line, std::move(message)}; }

// A decimal number as text: sign, integer digits, fraction digits, exponent.
struct DecimalText {
    bool negative = false;
    // Both digit runs are kept as read, zeros included, so 0.1080 keeps its last zero. One run may
    // be empty, as in .5 or 5., but not both.
    std::string integerDigits;
    std::string fractionDigits;
    // Told apart from an exponent of 0 because the output follows the input: with shift 0, 1.5
    // stays 1.5 while 1.5D0 becomes 1.5e+00.
    bool hasExponent = false;
    long exponent = 0;
};

bool IsDigit(char ch) { return ch >= '0' && ch <= '9'; }

// [+-] digits [. digits] [(e|E|d|D) [+-] digits], at least one mantissa digit.
bool ParseDecimal(std::string_view text, DecimalText& value) {
    // The digits are appended below, so a value used before must be emptied first. When the result
    // is false, value can hold the part read up to the fault.
    value = DecimalText{};
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) value.negative = text[i++] == '-';
    while (i < text.size() && IsDigit(text[i])) value.integerDigits += text[i++];
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && IsDigit(text[i])) value.fractionDigits += text[i++];
    }
    // Stops texts without a mantissa digit, such as "-", "." or "e5", and the empty text.
    if (value.integerDigits.empty() && value.fractionDigits.empty()) return false;
    if (i < text.size() && std::string_view("eEdD").find(text[i]) != std::string_view::npos) {
        ++i;
        bool negativeExponent = false;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) negativeExponent = text[i++] == '-';
        std::size_t start = i;
        long e = 0;
        while (i < text.size() && IsDigit(text[i])) {
            // A seventh exponent digit is refused before it is added, which keeps e at 999999 or
            // less.
            if (i - start >= 6) return false;
            e = e * 10 + (text[i++] - '0');
        }
        if (i == start) return false;
        value.hasExponent = true;
        value.exponent = negativeExponent ? -e : e;
    }
    // Text left over after the number, even a blank, makes it malformed; callers trim first.
    return i == text.size();
}

// The number times 10^shift, written with an "e" exponent whenever it has one
// or the shift asks for one. The batch program reads at most 64 characters of
// a number and exponents strictly between -4999 and 4999.
std::string FormatDecimal(const DecimalText& value, int shift, int line) {
    // The digits are copied and the point never moves; the shift goes into the exponent alone.
    // With shift 6, -.48416D-03 gives "-", then "0" for the empty integer run, then ".48416", and
    // -3 + 6 = 3 makes the result -0.48416e+03.
    std::string text = value.negative ? "-" : "";
    text += value.integerDigits.empty() ? "0" : value.integerDigits;
    if (!value.fractionDigits.empty()) text += "." + value.fractionDigits;
    if (value.hasExponent || shift != 0) {
        long e = value.exponent + shift;
        // The limit applies to the shifted exponent: e3994 passes with shift 0 but fails with
        // shift 6, where the sum is 4000. Within it the exponent has at most four digits, which
        // fit digits[16].
        if (e <= -4000 || e >= 4000) Fail(line, "exponent out of range");
        char digits[16];
        std::snprintf(digits, sizeof digits, "e%c%02ld", e < 0 ? '-' : '+', e < 0 ? -e : e);
        text += digits;
    }
    // Measured on the finished text, so the sign, an added leading zero and the exponent all count
    // towards the 64.
    if (text.size() > 64) Fail(line, "number has more than 64 characters");
    return text;
}

// A blank or missing field arrives as empty text and fails here, so the readers need no test of
// their own for it.
DecimalText ParseNumberField(std::string_view text, int line, const std::string& what) {
    DecimalText value;
    if (!ParseDecimal(text, value)) Fail(line, "malformed " + what + " '" + std::string(text) + "'");
    return value;
}

// Takes 1 to 6 plain digits, without sign or inner blank. At most 999999 reaches strtol, so it
// cannot overflow, and the result is never negative, which lets ReadGfc use -1 for a maximum
// degree not yet seen.
long ParseCount(std::string_view text, int line, const std::string& what) {
    if (text.empty() || text.size() > 6 || !std::all_of(text.begin(), text.end(), IsDigit))
        Fail(line, "malformed " + what + " '" + std::string(text) + "'");
    return std::strtol(std::string(text).c_str(), nullptr, 10);
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// Columns first..last (1-based, inclusive) of a line, as far as the line reaches.
std::string_view Columns(std::string_view line, std::size_t first, std::size_t last) {
    // substr throws when its start lies beyond the end, so a line too short for the field gives an
    // empty view. A line that ends inside the field gives the part it has.
    if (line.size() < first) return {};
    return line.substr(first - 1, last - first + 1);
}

// The words are views into the line and copy nothing: the line must outlive them. A blank line
// gives an empty vector, which callers must test before taking the first word.
std::vector<std::string_view> Words(std::string_view line) {
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        std::size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
        if (i > start) words.push_back(line.substr(start, i - start));
    }
    return words;
}

// C and S hold the source's unscaled values; the factor 1e6 comes in at the writing, as the shift
// given to FormatDecimal.
struct Coefficient {
    long n = 0;
    long m = 0;
    DecimalText C;
    DecimalText S;
    // The flag is needed because an empty S would be written as 0e+06; the writer puts 0.0 in its
    // place.
    bool sAbsent = false; // a zonal line of a .cof file has no S
    int line = 0;
};

struct Model {
    std::string name;
    std::string format;
    DecimalText radius; // m
    DecimalText gm;     // m^3/s^2
    int radiusLine = 0;
    int gmLine = 0;
    // Stays empty for a .cof model, and the description then says that the source does not state
    // it.
    std::string tideSystem;
    std::vector<Coefficient> terms;
};

// Every pair (n, m) once, 0 <= m <= n <= maxDegree (and m <= maxOrder).
class PairCheck {
  public:
    PairCheck(long maxDegree, long maxOrder) : maxDegree_(maxDegree), maxOrder_(maxOrder) {}
    void Check(const Coefficient& term) {
        if (term.m > term.n) Fail(term.line, "order " + std::to_string(term.m) + " above degree " + std::to_string(term.n));
        if (term.n > maxDegree_)
            Fail(term.line, "degree " + std::to_string(term.n) + " above the maximum degree " + std::to_string(maxDegree_));
        if (term.m > maxOrder_)
            Fail(term.line, "order " + std::to_string(term.m) + " above the maximum order " + std::to_string(maxOrder_));
        // emplace leaves an existing entry alone, so at->second is still the line of the first
        // occurrence when a pair comes again.
        auto [at, fresh] = seen_.emplace(std::make_pair(term.n, term.m), term.line);
        if (!fresh)
            Fail(term.line, "degree " + std::to_string(term.n) + " order " + std::to_string(term.m) +
                                " given twice (first on line " + std::to_string(at->second) + ")");
    }

  private:
    long maxDegree_;
    long maxOrder_;
    std::map<std::pair<long, long>, int> seen_;
};

// Blank lines are kept, so that index + 1 is the line number in every message. A final line end
// adds no extra line: "a\r\n\r\nb\n" gives "a", "" and "b".
std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

bool StartsWith(std::string_view text, std::string_view head) { return text.substr(0, head.size()) == head; }

bool IsBlank(std::string_view text) { return Trim(text).empty(); }

// The cast keeps bytes from 128 up, such as those of UTF-8 letters, from counting as negative
// where char is signed and turning into '?'.
std::string Printable(std::string_view text) {
    std::string out;
    for (char ch : text) out += static_cast<unsigned char>(ch) < 32 || ch == 127 ? '?' : ch;
    return out;
}

// The text of a comment line framed by runs of 'C' ("CCCCC  JGM-03 : [70x70]  CCCCC");
// empty for a line of frame characters or dashes only.
std::string BannerText(std::string_view line) {
    while (!line.empty() && line.front() == 'C') line.remove_prefix(1);
    while (!line.empty() && line.back() == 'C') line.remove_suffix(1);
    // Trimming comes after the frame is taken off: the blank between frame and text is what
    // protects a text that itself begins or ends with 'C'.
    line = Trim(line);
    if (line.find_first_not_of('-') == std::string_view::npos) return {};
    return Printable(line);
}

// GMAT .cof: fixed columns. C (columns 18-38) and S (39-59) can touch when S is
// negative, so they are cut by column, never split at blanks.
Model ReadCof(const std::vector<std::string>& lines) {
    Model model;
    model.format = "GMAT .cof format";
    bool haveField = false;
    bool haveEnd = false;
    long maxDegree = 0;
    long maxOrder = 0;
    // A placeholder that checks nothing: a RECOEF record before POTFIELD fails, and POTFIELD puts
    // the real limits in.
    PairCheck pairs(0, 0);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string_view line = lines[i];
        int number = static_cast<int>(i + 1);
        if (haveEnd) {
            if (!IsBlank(line)) Fail(number, "text after the END record");
            continue;
        }
        if (IsBlank(line)) continue;
        if (StartsWith(line, "COMMENT")) {
            if (haveField) Fail(number, "COMMENT record after the POTFIELD record");
            long count = ParseCount(Trim(line.substr(7)), number, "comment count");
            // The last comment line has index i + count and must exist: a count of 2 on the first
            // line needs at least 3 lines.
            if (i + count >= lines.size()) Fail(number, "fewer comment lines than the count says");
            // The first comment line with any text beside its frame names the model; later ones
            // are passed over.
            for (long k = 1; k <= count && model.name.empty(); ++k) model.name = BannerText(lines[i + k]);
            // Leaves i on the last comment line and the loop's ++i steps past it, so comment text
            // is never taken for a record.
            i += static_cast<std::size_t>(count);
        } else if (StartsWith(line, "POTFIELD")) {
            if (haveField) Fail(number, "second POTFIELD record");
            haveField = true;
            // The min keeps substr from throwing on a line shorter than 80 characters, which then
            // has nothing beyond the column.
            if (!IsBlank(line.substr(std::min<std::size_t>(line.size(), 80))))
                Fail(number, "text beyond column 80");
            maxDegree = ParseCount(Trim(Columns(line, 9, 11)), number, "maximum degree");
            maxOrder = ParseCount(Trim(Columns(line, 12, 14)), number, "maximum order");
            // Checked for its form and then dropped; nothing later uses it.
            ParseCount(Trim(Columns(line, 15, 17)), number, "flag");
            model.gm = ParseNumberField(Trim(Columns(line, 18, 38)), number, "GM");
            model.radius = ParseNumberField(Trim(Columns(line, 39, 59)), number, "radius");
            // FormatDecimal rewrites the factor for strtold, which does not read a 'D' exponent:
            // 1.0D+00 becomes 1.0e+00. The value is used for this comparison alone and never
            // multiplies a coefficient.
            DecimalText scale = ParseNumberField(Trim(Columns(line, 60, 80)), number, "scale factor");
            if (std::strtold(FormatDecimal(scale, 0, number).c_str(), nullptr) != 1.0L)
                Fail(number, "scale factor other than 1 is not supported");
            model.gmLine = model.radiusLine = number;
            pairs = PairCheck(maxDegree, maxOrder);
        } else if (StartsWith(line, "RECOEF")) {
            if (!haveField) Fail(number, "RECOEF record before the POTFIELD record");
            if (!IsBlank(line.substr(std::min<std::size_t>(line.size(), 59))))
                Fail(number, "text beyond column 59");
            Coefficient term;
            term.line = number;
            // The degree field begins right after the six letters of RECOEF, so keyword and number
            // may touch; cutting by columns still separates them.
            term.n = ParseCount(Trim(Columns(line, 7, 11)), number, "degree");
            term.m = ParseCount(Trim(Columns(line, 12, 14)), number, "order");
            if (!IsBlank(Columns(line, 15, 17))) Fail(number, "text in columns 15-17");
            term.C = ParseNumberField(Trim(Columns(line, 18, 38)), number, "C coefficient");
            std::string_view sField = Trim(Columns(line, 39, 59));
            if (!sField.empty()) {
                term.S = ParseNumberField(sField, number, "S coefficient");
            } else if (term.m == 0) {
                term.sAbsent = true;
            } else {
                Fail(number, "S coefficient missing");
            }
            pairs.Check(term);
            model.terms.push_back(term);
        } else if (StartsWith(line, "END")) {
            haveEnd = true;
        } else {
            Fail(number, "unknown record '" + std::string(Words(line).front()) + "'");
        }
    }
    // Records missing at the end have no line of their own, so the message names the one after the
    // last.
    int after = static_cast<int>(lines.size()) + 1;
    if (!haveField) Fail(after, "no POTFIELD record");
    if (!haveEnd) Fail(after, "file ends without the END record");
    return model;
}

// ICGEM .gfc: a free-format header ending with end_of_head (its keywords after
// begin_of_head when there is one), then records "gfc n m C S [sigmaC sigmaS]".
Model ReadGfc(const std::vector<std::string>& lines) {
    Model model;
    model.format = "ICGEM .gfc format";
    // The line count stands for "not found" until an end_of_head line is met.
    std::size_t headEnd = lines.size();
    std::size_t headStart = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::vector<std::string_view> words = Words(lines[i]);
        if (words.empty()) continue;
        // Whatever precedes begin_of_head is free text, and a keyword in it must not be read as a
        // header entry.
        if (words[0] == "begin_of_head") headStart = i + 1;
        if (words[0] == "end_of_head") {
            headEnd = i;
            break;
        }
    }
    if (headEnd == lines.size()) Fail(static_cast<int>(lines.size()) + 1, "no end_of_head line");
    int headEndLine = static_cast<int>(headEnd + 1);

    bool haveGm = false;
    bool haveRadius = false;
    long maxDegree = -1;
    for (std::size_t i = headStart; i < headEnd; ++i) {
        std::vector<std::string_view> words = Words(lines[i]);
        int number = static_cast<int>(i + 1);
        if (words.empty()) continue;
        std::string_view key = words[0];
        // A keyword without a value gives an empty view, which the number and count parsers
        // refuse.
        std::string_view value = words.size() > 1 ? words[1] : std::string_view{};
        if (key == "earth_gravity_constant") {
            model.gm = ParseNumberField(value, number, "earth_gravity_constant");
            model.gmLine = number;
            haveGm = true;
        } else if (key == "radius") {
            model.radius = ParseNumberField(value, number, "radius");
            model.radiusLine = number;
            haveRadius = true;
        } else if (key == "max_degree") {
            maxDegree = ParseCount(value, number, "max_degree");
        } else if (key == "norm") {
            // A header without this keyword passes, and its coefficients are then taken as fully
            // normalised.
            if (value != "fully_normalized")
                Fail(number, "norm '" + Printable(value) +
                                 "' is not supported: only fully_normalized coefficients can be converted");
        } else if (key == "modelname") {
            model.name = Printable(value);
        } else if (key == "tide_system") {
            model.tideSystem = Printable(value);
        }
    }
    if (!haveGm) Fail(headEndLine, "header has no earth_gravity_constant");
    if (!haveRadius) Fail(headEndLine, "header has no radius");
    if (maxDegree < 0) Fail(headEndLine, "header has no max_degree");

    // The header gives no separate maximum order, so the degree limit serves for both.
    PairCheck pairs(maxDegree, maxDegree);
    for (std::size_t i = headEnd + 1; i < lines.size(); ++i) {
        std::vector<std::string_view> words = Words(lines[i]);
        int number = static_cast<int>(i + 1);
        if (words.empty()) continue;
        std::string_view key = words[0];
        // An output line has room for n, m, C and S alone, so a term that changes with time cannot
        // be carried over and ends the conversion.
        if (key == "gfct" || key == "trnd" || key == "dot" || key == "acos" || key == "asin")
            Fail(number, "time-variable term '" + std::string(key) + "' is not supported");
        if (key != "gfc") Fail(number, "unknown record '" + Printable(key) + "'");
        if (words.size() < 5) Fail(number, "gfc record with fewer than 5 fields");
        if (words.size() > 9) Fail(number, "gfc record with more than 9 fields");
        Coefficient term;
        term.line = number;
        term.n = ParseCount(words[1], number, "degree");
        term.m = ParseCount(words[2], number, "order");
        term.C = ParseNumberField(words[3], number, "C coefficient");
        term.S = ParseNumberField(words[4], number, "S coefficient");
        // The standard deviations are dropped, but a malformed one still marks a damaged record.
        for (std::size_t k = 5; k < words.size(); ++k) ParseNumberField(words[k], number, "standard deviation");
        pairs.Check(term);
        model.terms.push_back(term);
    }
    return model;
}

std::string ModelFileText(const Model& model, const std::string& sourceName) {
    // The pointers refer into model.terms, which is const here and cannot move its elements while
    // they are in use.
    std::vector<const Coefficient*> zonal;
    std::vector<const Coefficient*> others;
    long omitted = 0;
    long maxDegree = 0;
    long maxOrder = 0;
    for (const Coefficient& term : model.terms) {
        if (term.n == 0) {
            ++omitted;
            continue;
        }
        (term.m == 0 ? zonal : others).push_back(&term);
        // The maxima come from the terms written, not from the header's limits, so the first line
        // describes what the file really holds.
        maxDegree = std::max(maxDegree, term.n);
        maxOrder = std::max(maxOrder, term.m);
    }
    std::stable_sort(zonal.begin(), zonal.end(),
                     [](const Coefficient* a, const Coefficient* b) { return a->n < b->n; });

    const std::string end = "\r\n";
    std::string name = Printable(model.name.empty() ? sourceName : model.name);
    std::ostringstream out;
    out << "gravity field model " << name << ", degree " << maxDegree << ", order " << maxOrder << end;
    out << "converted by modelconv from " << Printable(sourceName) << " (" << model.format << ")" << end;
    out << FormatDecimal(model.radius, 0, model.radiusLine) << "   reference radius in m" << end;
    out << FormatDecimal(model.gm, 0, model.gmLine) << "   gravitational constant GM in m**3/s**2" << end;
    out << "coefficient lines: n, m, 1e6*Cnm, 1e6*Snm (fully normalised)" << end;
    out << "zonal lines (m = 0) first by degree, then the others in the order of the source" << end;
    out << zonal.size() + others.size() << " coefficient lines";
    if (omitted > 0) out << "; degree 0 (the central term) left out";
    out << end;
    out << "tide system: " << (model.tideSystem.empty() ? "not stated in the source" : model.tideSystem) << end;
    char line[160];
    std::snprintf(line, sizeof line, "%5s%5s %24s %24s", "n", "m", "1e6*Cnm", "1e6*Snm");
    out << line << end;
    auto write = [&](const Coefficient* term) {
        // Shift 6 is the factor 1e6. An exponent or length that is only now too large throws with
        // the term's source line, before any text is returned.
        std::string c = FormatDecimal(term->C, 6, term->line);
        std::string s = term->sAbsent ? "0.0" : FormatDecimal(term->S, 6, term->line);
        // The widths are minimums, so long numbers push the columns apart but are not cut. The
        // longest line has 6 + 6 + 64 + 64 characters and 3 blanks, 143 in all, within line[160].
        std::snprintf(line, sizeof line, "%5ld %4ld %24s %24s", term->n, term->m, c.c_str(), s.c_str());
        out << line << end;
    };
    std::for_each(zonal.begin(), zonal.end(), write);
    std::for_each(others.begin(), others.end(), write);
    return out.str();
}

// The first line that is not blank decides. A text of blank lines is no .cof, goes to ReadGfc and
// fails there for want of end_of_head.
bool IsCof(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) {
        if (IsBlank(line)) continue;
        return StartsWith(line, "COMMENT") || StartsWith(line, "POTFIELD");
    }
    return false;
}

} // namespace

std::string ConvertModel(const std::string& text, const std::string& sourceName) {
    // The lines must live until the reader returns, since it works on views into them; the Model
    // it returns owns its strings.
    std::vector<std::string> lines = SplitLines(text);
    Model model = IsCof(lines) ? ReadCof(lines) : ReadGfc(lines);
    return ModelFileText(model, sourceName);
}

} // namespace pramutik

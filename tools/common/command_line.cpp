// The shared command-line grammar of the tools, on CLI11. CLI11 reads the
// words (long and short names, `--opt=value`, the count of values, `--`) into
// the options of the grammar; the order of the options as given comes from
// the parser's parse order, each occurrence taking its values from the
// option's results in turn. Words CLI11 does not know are kept as extras:
// the first one that looks like an option is refused with the nearest name,
// the others are the operands.
#include "tools/common/command_line.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>

#include <CLI/CLI.hpp>

#include "pramutik/base/number_text.hpp"

namespace pramutik {

// Turns a tool's argument list into named options and operands, and reads the values that several
// tools share. ParseCommandLine checks only the shape of the line: names and counts of values. The
// tool then walks the options and hands each value to a reader such as ReadThreads,
// ReadCorrections or ReadForceOption. CheckForceOptions comes after that walk, because it needs
// the final choice of forces. Failures come back as false with a message, which the tool can pass
// to UsageError. No state is kept between calls; the tables here are constants.
const OptionForm HelpOption{"--help,-h", 0};
const OptionForm VersionOption{"--version", 0};
const OptionForm ModelOption{"--model", 1};
const OptionForm ThreadsOption{"--threads", 1};
const OptionForm CorrectionsOption{"--corrections", 1};

namespace {

// Splits at commas and keeps the order, so front() is the canonical name: "--help,-h" gives
// "--help", then "-h". Blanks are not trimmed, and an empty string gives an empty list, on which
// the callers' front() would be invalid; a form therefore needs at least one name.
std::vector<std::string> Names(const std::string& names) {
    std::vector<std::string> out;
    std::stringstream in(names);
    for (std::string name; std::getline(in, name, ',');) out.push_back(name);
    return out;
}

// Optimal string alignment distance: insertions, deletions, substitutions and
// transpositions of neighbours, each 1.
std::size_t EditDistance(const std::string& a, const std::string& b) {
    // d[i][j] is the distance between the first i characters of a and the first j of b. Row 0 and
    // column 0 are the distances to an empty string, hence the extra row and column.
    std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
    for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
    for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i)
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
            // The three candidates are a deletion, an insertion, and a match or substitution.
            // "fit-day" against "fit-days" matches seven letters and inserts one, so the distance
            // is 1.
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
            // Swapped neighbours cost 1 instead of two substitutions: "cvs" against "csv" takes
            // d[1][1] + 1 = 1. The bounds on i and j keep the indices i - 2 and j - 2 from
            // wrapping below zero.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    return d[a.size()][b.size()];
}

// A lone "-" is not an option and so passes as an operand. "--" does count as one here, so the
// caller has to deal with it first.
bool LooksLikeOption(const std::string& word) { return word.size() > 1 && word[0] == '-'; }

} // namespace

std::string NearestOption(const std::string& word, const std::vector<OptionForm>& grammar) {
    // Without '=' find gives npos and substr keeps the whole word.
    std::string typed = word.substr(0, word.find('='));
    // A word of dashes alone makes find_first_not_of return npos; the minimum turns that into the
    // word's length, and typed becomes empty.
    typed.erase(0, std::min(typed.find_first_not_of('-'), typed.size()));
    std::string best;
    std::size_t bestDistance = 0;
    for (const OptionForm& form : grammar)
        for (const std::string& name : Names(form.names)) {
            // Short names are left out: against one letter nearly every short word would be close.
            if (name.rfind("--", 0) != 0) continue;
            const std::size_t distance = EditDistance(typed, name.substr(2));
            // The strict comparison lets the option declared first win a tie, so the order of the
            // table matters.
            if (best.empty() || distance < bestDistance) {
                best = name;
                bestDistance = distance;
            }
        }
    // Whole-number division sets the tolerance: 3 to 5 letters allow 1 edit, 6 to 8 allow 2, and 9
    // or more allow 3. A word under three letters gets no suggestion, since one edit would already
    // change most of it.
    const std::size_t allowed = std::clamp<std::size_t>(typed.size() / 3, 1, 3);
    return typed.size() >= 3 && !best.empty() && bestDistance <= allowed ? best : std::string();
}

std::string UnknownOptionMessage(const std::string& word, const std::vector<OptionForm>& grammar) {
    const std::string near = NearestOption(word, grammar);
    return "unknown option " + word + (near.empty() ? "" : "; did you mean " + near + "?") + " (see --help)";
}

bool ParseCommandLine(const std::vector<OptionForm>& grammar, const std::vector<std::string>& args,
                      ParsedLine& parsed, std::string& message) {
    // Clears what an earlier call left. After a failure parsed may hold part of the line, so
    // callers should go by the returned value.
    parsed = ParsedLine{};
    CLI::App app;
    // Called without a name, this removes CLI11's built-in help option, which would otherwise
    // clash with a --help in the grammar and end the parse by an exception.
    app.set_help_flag();
    app.allow_extras(true);
    // Leads from CLI11's options back to the table. The pointers refer to elements of grammar,
    // which outlives this call.
    std::map<const CLI::Option*, const OptionForm*> formOf;
    for (const OptionForm& form : grammar) {
        CLI::Option* option = form.values == 0 ? app.add_flag(form.names) : app.add_option(form.names);
        // One occurrence takes exactly form.values words. Without the ban on extra arguments an
        // option could also swallow the operands that follow it.
        if (form.values > 0) option->type_size(form.values)->expected(1)->allow_extra_args(false);
        // Keeps the results of every occurrence; by default CLI11 refuses an option that is
        // repeated.
        option->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
        formOf[option] = &form;
    }
    auto specOfName = [&](const std::string& name) {
        for (const OptionForm& form : grammar)
            if (Names(form.names).front() == name) return form.values;
        return 0;
    };
    // CLI11's parse of a vector takes the words from the back, so they must be handed over in
    // reverse.
    std::vector<std::string> reversed(args.rbegin(), args.rend());
    try {
        app.parse(reversed);
    } catch (const CLI::ParseError& e) {
        // The one parse error left with extras allowed: an option short of values.
        std::string name = e.what();
        // Finds the option the error text begins with and reports it by its canonical name, even
        // when an alias was typed. The ':' or blank after the name keeps a name from matching a
        // longer one that merely starts with it.
        for (const OptionForm& form : grammar)
            for (const std::string& n : Names(form.names))
                if (name.rfind(n + ":", 0) == 0 || name.rfind(n + " ", 0) == 0) {
                    const std::string first = Names(form.names).front();
                    message = "option " + first + " needs " +
                              (form.values == 1 ? std::string("a value") : std::to_string(form.values) + " values");
                    return false;
                }
        message = e.what();
        return false;
    }
    bool operandsOnly = false; // after "--"
    for (const std::string& word : app.remaining()) {
        extended number = 0;
        // Only the first "--" is dropped; a later one is an operand like any other word after it.
        if (!operandsOnly && word == "--") {
            operandsOnly = true;
            continue;
        }
        // A word with a leading '-' that ReadNumber accepts is kept as an operand rather than
        // refused as an unknown option.
        if (!operandsOnly && LooksLikeOption(word) && !ReadNumber(word, number)) {
            message = UnknownOptionMessage(word, grammar);
            return false;
        }
        parsed.operands.push_back(word);
    }
    // The parse order lists an option once per value it took (a flag once per
    // occurrence): the values of one occurrence follow each other.
    std::map<const CLI::Option*, std::size_t> taken;
    const CLI::Option* open = nullptr; // the option whose occurrence still takes values
    for (const CLI::Option* option : app.parse_order()) {
        const OptionForm& form = *formOf.at(option);
        const std::vector<std::string>& results = option->results();
        // A new entry starts at 0, so k is the index of this option's next unread result. For
        // --csv a --csv b the results are {a, b}, and the two visits read index 0, then 1.
        std::size_t& k = taken[option];
        const std::string value = k < results.size() ? results[k] : std::string();
        ++k;
        if (form.values == 0) {
            // A flag's result is its flag value, or what followed '='.
            parsed.options.push_back({Names(form.names).front(), {}});
            // A bare flag, =true and =1 pass alike; another value after '=' is refused.
            if (!value.empty() && value != "true" && value != "1") {
                message = "option " + parsed.options.back().name + " takes no value, not '" + value + "'";
                return false;
            }
            open = nullptr;
            continue;
        }
        // A new occurrence starts when another option came between or the last one is full. An
        // option of two values given twice lists itself four times: visits 1 and 3 open an entry,
        // visits 2 and 4 fill it.
        if (open != option || static_cast<int>(parsed.options.back().values.size()) == form.values)
            parsed.options.push_back({Names(form.names).front(), {}});
        parsed.options.back().values.push_back(value);
        open = option;
    }
    // Catches an occurrence that ended short of its values although CLI11 raised no error, so that
    // callers may index values up to the count in the form.
    for (const GivenOption& given : parsed.options) {
        const int wanted = specOfName(given.name);
        if (static_cast<int>(given.values.size()) != wanted) {
            message = "option " + given.name + " needs " +
                      (wanted == 1 ? std::string("a value") : std::to_string(wanted) + " values");
            return false;
        }
    }
    return true;
}

// Compares canonical names, so an alias such as "-h" is not found here.
bool Given(const ParsedLine& parsed, const std::string& name) {
    return std::any_of(parsed.options.begin(), parsed.options.end(),
                       [&](const GivenOption& g) { return g.name == name; });
}

bool ReadThreads(const std::string& value, unsigned& threads, std::string& message) {
    extended n = 0;
    // The round trip through long long drops a fraction, so 2.5 becomes 2, differs and is refused.
    // Both ends count: 0 and 1024 are accepted.
    if (!ReadNumber(value, n) || n < 0 || n != static_cast<extended>(static_cast<long long>(n)) || n > MaxThreads) {
        message = "--threads needs a whole number from 0 (the available cores) to " + std::to_string(MaxThreads) +
                  ", not '" + value + "'";
        return false;
    }
    threads = static_cast<unsigned>(n);
    return true;
}

std::string CorrectionsAccepted() { return AcceptedCorrectionNames(); }

bool ReadCorrections(const std::string& value, Corrections& corrections, ForceSelection& forces,
                     std::string& message) {
    std::string why;
    // The reason in why is appended to the message as it stands, without a separator.
    if (ReadCorrectionList(value, corrections, forces, why)) return true;
    message = "--corrections needs " + CorrectionsAccepted() + ", not '" + value + "'" + why;
    return false;
}

// Each name here needs its branch in ReadForceOption, which returns true for a name it does not
// know: an option added only to this table would be accepted and have no effect.
const std::vector<OptionForm> ForceOptions = {
    {"--srp-area-mass", 1}, {"--drag-area-mass", 1}, {"--density-scale", 1}, {"--bulge-exponent", 1}, {"--estimate", 1}};

// Works on its own copy of the grammar. The tool's options stay in front and so win ties in
// NearestOption.
std::vector<OptionForm> WithForceOptions(std::vector<OptionForm> grammar) {
    grammar.insert(grammar.end(), ForceOptions.begin(), ForceOptions.end());
    return grammar;
}

const char* const ForceOptionsHelp =
    R"(  --srp-area-mass CRAM
                     Cr A/m of the radiation pressure (m**2/kg, 0 to 100;
                     default 0.013: A/m 0.01 m**2/kg, Cr 1.3), with srp
  --drag-area-mass CDAM
                     Cd A/m of the drag (m**2/kg, 0 to 100; default 0.022: A/m
                     0.01 m**2/kg, Cd 2.2), with drag
  --density-scale F  factor on the Harris-Priester density for the solar
                     activity (above 0 to 100; default 1), with drag
  --bulge-exponent N the exponent of the diurnal bulge, 2 (low inclination,
                     the default) to 6 (polar), with drag
  --estimate P       the parameters the fit estimates beside the start: srp
                     (Cr A/m), drag (Cd A/m) or both (srp,drag or srp+drag),
                     each reported with its formal sigma and its largest
                     correlation; one the records do not resolve (its
                     position partials inside the span of the others', or its
                     formal sigma above 0.3 of its value) is refused, said so,
                     held at its given value, and the fit made again without
                     it (propagate: in the fit of --fit-days)
)";

bool ReadForceOption(const std::string& a, const std::string& v, ForceParameters& f, std::string& message) {
    auto fail = [&](const std::string& why) {
        message = "option " + a + ": " + why + ", not '" + v + "'";
        return false;
    };
    extended x = 0;
    if (a == "--srp-area-mass" || a == "--drag-area-mass") {
        // Written as a negated range so that a NaN, for which every comparison is false, is
        // refused as well.
        if (!ReadNumber(v, x) || !(x >= 0 && x <= 100)) return fail("the area-to-mass ratio lies in 0 to 100 m**2/kg");
        (a == "--srp-area-mass" ? f.crAm : f.cdAm) = x;
    } else if (a == "--density-scale") {
        if (!ReadNumber(v, x) || !(x > 0 && x <= 100)) return fail("the factor lies above 0 and at most 100");
        f.atmosphere.densityScale = x;
    } else if (a == "--bulge-exponent") {
        // Once this test has passed, x is one of 2, 3, 4, 5 or 6, and the conversion to int is
        // exact.
        if (!ReadNumber(v, x) || x != std::floor(x) || x < 2 || x > 6) return fail("a whole number from 2 to 6");
        f.atmosphere.exponent = static_cast<int>(x);
    } else if (a == "--estimate") {
        if (!ReadEstimateList(v, f)) return fail("srp, drag, srp,drag or srp+drag");
    }
    return true;
}

bool CheckForceOptions(const ParsedLine& line, const ForceParameters& f, std::string& message) {
    // What was typed is recorded separately because f cannot tell it: a value equal to the default
    // looks the same as one not given.
    StatedForceParameters stated;
    stated.crAm = Given(line, "--srp-area-mass");
    stated.cdAm = Given(line, "--drag-area-mass");
    stated.densityScale = Given(line, "--density-scale");
    stated.bulgeExponent = Given(line, "--bulge-exponent");
    // An empty message means that nothing is misplaced, so success also clears what message held
    // before.
    message = MisplacedForceParameter(f, stated);
    return message.empty();
}

std::string GrammarAndExitStatusHelp(const std::string& statusOne, const std::string& others) {
    const std::string text = "An option takes its value as --opt VALUE or --opt=VALUE; a misspelt option is "
                             "answered with the nearest one. Exit status: 0 done, 1 " +
                             statusOne + ", 2 a faulty command line (the message names the option)" +
                             (others.empty() ? "" : ", " + others) + ".";
    std::string out, line;
    std::stringstream in(text);
    // Reading by words makes one blank of any run of blanks or line ends in the caller's wording.
    for (std::string word; in >> word;) {
        // The 1 is the blank before the word. A line of 74 characters still takes a word of 4 (79
        // in all), while one of 5 starts the next line. A word longer than 79 stays whole on a
        // line of its own.
        if (!line.empty() && line.size() + 1 + word.size() > 79) {
            out += line + "\n";
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
    }
    return out + line + "\n";
}

int UsageError(const char* tool, const std::string& message) {
    std::fprintf(stderr, "%s: %s\n", tool, message.c_str());
    return 2;
}

} // namespace pramutik

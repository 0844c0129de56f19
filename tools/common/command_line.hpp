#pragma once
// The command-line grammar every tool shares (pramutik-integrate, -compare,
// -study, -propagate, -modelconv; not the batch program): the words of a
// command line read by CLI11 into the options a tool declares, in the order
// they were given, and the pieces the tools have in common (the model file,
// the threads, the corrections, the exit status in --help).
//
// The grammar: an option takes its values as `--opt VALUE` or `--opt=VALUE`
// (an option of N values: `--opt V1 ... VN`; a value may begin with '-', as a
// negative angle does); `-h` is `--help`; `--` ends the options; an option may
// be given more than once (the tool decides what that means). A word that is
// no declared option is refused with the nearest declared name ("did you mean
// --fit-days?"); an option without its values is refused. Usage errors are
// printed as "TOOL: message" on standard error with exit status 2.
//
// A tool declares its grammar as a table of OptionForm, parses, and then
// walks the given options in order:
//     const std::vector<OptionForm> grammar = {HelpOption, VersionOption, ModelOption,
//                                              CorrectionsOption, {"--csv", 1}, {"--side-by-side", 0}};
//     ParsedLine line;
//     if (!ParseCommandLine(grammar, args, line, message)) return false;
//     for (const GivenOption& g : line.options)
//         if (g.name == "--corrections" && !ReadCorrections(g.values[0], c, forces, message)) return false; ...
#include <string>
#include <vector>

#include "pramutik/corrections/corrected_orbit.hpp"
#include "pramutik/integration/force_model.hpp"
#include "pramutik/theory/theory.hpp"

namespace pramutik {

// One option of a tool: its names, the first one canonical ("--help,-h";
// "--corrections,--correction" for an alias), and how many values it takes
// (0: a flag).
struct OptionForm {
    std::string names;
    int values = 1;
};

// One option as given: its canonical name and its values (as many as the
// form says; for a flag none).
struct GivenOption {
    std::string name;
    std::vector<std::string> values;
};

// A parsed command line: the options in the order given, and the operands
// (the words that are no option, such as compare's TRAJECTORY), in order.
struct ParsedLine {
    std::vector<GivenOption> options;
    std::vector<std::string> operands;
};

// Given: a tool's options (names unique across the table) and its arguments
// without the program name.
// Returned: true and the options and operands; false and a message for the
// first word that is no declared option (with the nearest name when one is
// close: NearestOption), an option without enough values, or a flag given a
// value (`--flag=x`).
bool ParseCommandLine(const std::vector<OptionForm>& grammar, const std::vector<std::string>& args,
                      ParsedLine& parsed, std::string& message);

// Given: a word that is no declared option (as typed, "--fit-day=1" too).
// Returned: the declared long name nearest to it by edit distance (insertion,
// deletion, substitution, transposition), when at most a third of its letters
// (at least 1, at most 3) differ; otherwise empty.
std::string NearestOption(const std::string& word, const std::vector<OptionForm>& grammar);

// The message of an unknown word: "unknown option --fit-day; did you mean
// --fit-days? (see --help)", or without the question when nothing is near.
std::string UnknownOptionMessage(const std::string& word, const std::vector<OptionForm>& grammar);

// Whether `name` was given in `parsed`.
bool Given(const ParsedLine& parsed, const std::string& name);

// The options of every tool. --model FILE: the gravity model (a tool without
// --model takes DefaultDataFile("jgm3.dat")). --threads N: 0 (the default)
// the cores the process may run on, else 1 to MaxThreads. --corrections C:
// ReadCorrections.
extern const OptionForm HelpOption;        // --help, -h
extern const OptionForm VersionOption;     // --version
extern const OptionForm ModelOption;       // --model FILE
extern const OptionForm ThreadsOption;     // --threads N
extern const OptionForm CorrectionsOption; // --corrections C

constexpr unsigned MaxThreads = 1024;

// Given: the value of --threads.
// Returned: true and the count (0: the available cores, AvailableCores());
// false and a message for anything but a whole number from 0 to MaxThreads.
bool ReadThreads(const std::string& value, unsigned& threads, std::string& message);

// The corrections by name, for --corrections: the theory's one table
// (CorrectionNames and ReadCorrectionList, pramutik/theory/theory.hpp).

// The default of --corrections in every tool that uses the theory: all of them.
constexpr Corrections DefaultCorrections = Corrections::zonalTesseral;

// Given: the value of --corrections.
// Returned: true and the corrections ("tesseral" stands on the zonal
// correction and switches it on: "tesseral" is "zonal+tesseral"), with the
// forces (moon, sun, srp, drag; "all" is every name); false and a message
// naming the word that is no correction, or a name given twice.
bool ReadCorrections(const std::string& value, Corrections& corrections, ForceSelection& forces,
                     std::string& message);

// The names --corrections accepts, for messages and --help: "none, zonal,
// tesseral, moon, sun, srp, drag, all (a list joined by '+', e.g.
// zonal+tesseral)".
std::string CorrectionsAccepted();

// The options of the forces' parameters, as integrate takes them, for the
// tools whose --corrections take forces: --srp-area-mass CRAM (Cr A/m,
// m**2/kg, 0 to 100; default 0.013, A/m 0.01 and Cr 1.3), --drag-area-mass
// CDAM (Cd A/m, 0 to 100; default 0.022, A/m 0.01 and Cd 2.2),
// --density-scale F (the Harris-Priester density's factor, above 0 to 100;
// default 1), --bulge-exponent N (2 to 6; default 2), --estimate P (srp, drag,
// srp,drag or srp+drag: the parameters a fit estimates beside the start).
extern const std::vector<OptionForm> ForceOptions;
extern const char* const ForceOptionsHelp; // their --help lines

// A tool's grammar with the force options after its own.
std::vector<OptionForm> WithForceOptions(std::vector<OptionForm> grammar);

// Given: an option's name and value. Returned: true when it is no force
// option, or it is one and its value is read into `forces`; false and a
// message for a malformed value.
bool ReadForceOption(const std::string& name, const std::string& value, ForceParameters& forces,
                     std::string& message);

// Given: the parsed line and the forces read. Returned: false and a message
// when an option belongs to a force that is not among the corrections
// (--srp-area-mass to srp; --drag-area-mass, --density-scale and
// --bulge-exponent to drag; --estimate srp to srp, drag to drag).
bool CheckForceOptions(const ParsedLine& line, const ForceParameters& forces, std::string& message);

// Given: a tool's wording of status 1 (e.g. "bad input or a failed output")
// and of its further statuses (e.g. "130 interrupted"; may be empty).
// Returned: the closing paragraph of every --help, wrapped to 79 columns:
// the grammar in one sentence and "Exit status: 0 done, 1 ..., 2 a faulty
// command line (...), others.", ending in a line end.
std::string GrammarAndExitStatusHelp(const std::string& statusOne, const std::string& others = "");

// Prints "tool: message" on standard error; returns 2, the exit status of a
// faulty command line.
int UsageError(const char* tool, const std::string& message);

} // namespace pramutik

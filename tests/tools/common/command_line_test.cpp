// The shared grammar: both spellings of a value, the order of the options,
// values that look like options, operands, the refusals and their wording,
// the nearest name, --threads and the table of --corrections.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/common/command_line.hpp"

namespace pramutik {
namespace {

// Parsed and Refusal both parse against this table. A braced entry pairs a name with the number of
// values it takes: 0 for a bare flag, 6 for --state. The expected suggestions and value counts
// below depend on these entries, so a new name can change which one is nearest to a misspelling.
const std::vector<OptionForm> Grammar = {HelpOption,     VersionOption,   ModelOption,          ThreadsOption,
                                         CorrectionsOption, {"--fit-days", 1}, {"--state", 6},
                                         {"--zonal-correction", 0}, {"--a", 1}};

// A non-void function cannot use ASSERT_TRUE, so a failed parse is only recorded and the caller
// still gets the line, however far it was filled. Callers therefore check sizes before indexing.
ParsedLine Parsed(const std::vector<std::string>& args) {
    ParsedLine line;
    std::string message;
    EXPECT_TRUE(ParseCommandLine(Grammar, args, line, message)) << message;
    return line;
}

std::string Refusal(const std::vector<std::string>& args) {
    ParsedLine line;
    std::string message;
    EXPECT_FALSE(ParseCommandLine(Grammar, args, line, message));
    return message;
}

TEST(CommandLine, OptionsInTheirOrderWithTheirValuesInBothSpellings) {
    // The six arguments after --state are taken by count, so -0.5 and -1e-3 are not read as
    // options. The operand "trajectory" does not end the options, but "--" does, and what follows
    // it is an operand.
    const ParsedLine line = Parsed({"--model=m.dat", "trajectory", "--state", "7000", "-0.5", "0", "0", "7.5", "-1e-3",
                                    "--zonal-correction", "--fit-days", "2", "--model", "--csv", "-h", "--",
                                    "--not-an-option"});
    const std::vector<std::pair<std::string, std::vector<std::string>>> wanted = {
        {"--model", {"m.dat"}},
        {"--state", {"7000", "-0.5", "0", "0", "7.5", "-1e-3"}},
        {"--zonal-correction", {}},
        {"--fit-days", {"2"}},
        {"--model", {"--csv"}}, // a value is taken whatever it looks like
        {"--help", {}}};        // -h
    // Fatal, because the loop indexes line.options up to wanted.size() and a shorter list would be
    // read past its end.
    ASSERT_EQ(line.options.size(), wanted.size());
    for (std::size_t k = 0; k < wanted.size(); ++k) {
        EXPECT_EQ(line.options[k].name, wanted[k].first) << k;
        EXPECT_EQ(line.options[k].values, wanted[k].second) << k;
    }
    // Operands from before and after "--" share one list in their order, and the "--" itself is
    // dropped.
    EXPECT_EQ(line.operands, (std::vector<std::string>{"trajectory", "--not-an-option"}));
    EXPECT_TRUE(Given(line, "--state"));
    // --threads is in the grammar but not on this line, so Given must answer for the line.
    EXPECT_FALSE(Given(line, "--threads"));
    // Repeated options of several values stay apart.
    const ParsedLine twice = Parsed({"--state=1", "2", "3", "4", "5", "6", "--state", "6", "5", "4", "3", "2", "1"});
    // The attached 1 counts as the first of the six values, so five more arguments complete the
    // first --state.
    ASSERT_EQ(twice.options.size(), 2u);
    EXPECT_EQ(twice.options[1].values.front(), "6");
}

TEST(CommandLine, RefusalsNameTheOptionAndTheNearestOne) {
    // Messages are compared whole, so any change of wording shows here. The refusal quotes the
    // argument as typed, "=1" included, while the suggestion is a bare name. An empty attached
    // value, as in "--model=", counts as a missing one.
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"--fit-day=1"}, "unknown option --fit-day=1; did you mean --fit-days? (see --help)"},
        {{"--threds", "2"}, "unknown option --threds; did you mean --threads? (see --help)"},
        {{"--correction", "none"}, "unknown option --correction; did you mean --corrections? (see --help)"},
        {{"--modle", "x"}, "unknown option --modle; did you mean --model? (see --help)"},
        {{"--order", "4"}, "unknown option --order (see --help)"},   // nothing near
        {{"-x"}, "unknown option -x (see --help)"},                  // too short to guess
        {{"file", "--bogus"}, "unknown option --bogus (see --help)"}, // after an operand too
        {{"--model"}, "option --model needs a value"},
        {{"--model="}, "option --model needs a value"},
        {{"--state", "1", "2"}, "option --state needs 6 values"},
        {{"--zonal-correction=no"}, "option --zonal-correction takes no value, not 'no'"},
    };
    for (const auto& [args, message] : cases) EXPECT_EQ(Refusal(args), message) << args.front();
}

TEST(CommandLine, ThreadsZeroIsTheAvailableCores) {
    // Starts at neither expected value, so reading "0" must really write n.
    unsigned n = 7;
    std::string message;
    EXPECT_TRUE(ReadThreads("0", n, message));
    EXPECT_EQ(n, 0u);
    EXPECT_TRUE(ReadThreads("1024", n, message));
    EXPECT_EQ(n, 1024u);
    for (const char* bad : {"-1", "1.5", "1025", "four", ""}) {
        EXPECT_FALSE(ReadThreads(bad, n, message)) << bad;
        EXPECT_NE(message.find("from 0 (the available cores) to 1024, not '" + std::string(bad) + "'"),
                  std::string::npos)
            << message;
    }
    // Still the last accepted value: a refused text leaves n alone.
    EXPECT_EQ(n, 1024u);
}

TEST(CommandLine, CorrectionsAreAListOfNamesJoinedByPlus) {
    const std::pair<const char*, Corrections> good[] = {
        {"none", Corrections::none},
        {"zonal", Corrections::zonal},
        {"tesseral", Corrections::zonalTesseral}, // stands on the zonal correction
        {"zonal+tesseral", Corrections::zonalTesseral},
        {"tesseral+zonal", Corrections::zonalTesseral},
        {"all", Corrections::zonalTesseral},
    };
    for (const auto& [text, wanted] : good) {
        Corrections c = Corrections::none;
        // The start value must differ from the wanted one, or a reader that never wrote c would
        // pass.
        if (wanted == Corrections::none) c = Corrections::zonal;
        ForceSelection f;
        std::string message;
        EXPECT_TRUE(ReadCorrections(text, c, f, message)) << text << ": " << message;
        EXPECT_EQ(c, wanted) << text;
        // Of these texts only "all" may switch on a force. The std::string makes this a comparison
        // of text, not of pointers.
        EXPECT_EQ(f.Any(), std::string(text) == "all") << text;
    }
    // "all" already contains zonal, hence the duplicate in "all+zonal"; "none" is valid only
    // alone, and case matters.
    const std::pair<const char*, const char*> bad[] = {
        {"zonal+mars", "'mars' is no correction"}, {"zonal+zonal", "'zonal' given twice"},
        {"all+zonal", "'zonal' given twice"},      {"zonal+", "an empty name"},
        {"+zonal", "an empty name"},               {"", "an empty name"},
        {"Zonal", "'Zonal' is no correction"},     {"none+zonal", "'none' is no correction"},
    };
    for (const auto& [text, why] : bad) {
        Corrections c = Corrections::zonal;
        ForceSelection f;
        std::string message;
        EXPECT_FALSE(ReadCorrections(text, c, f, message)) << text;
        EXPECT_EQ(c, Corrections::zonal) << text;
        EXPECT_NE(message.find(why), std::string::npos) << text << ": " << message;
        EXPECT_NE(message.find("none, zonal, tesseral, moon, sun, srp, drag, all"), std::string::npos) << message;
    }
    // Every name of the table is accepted on its own, and each is one
    // correction; "all" is every name.
    for (const CorrectionName& name : CorrectionNames()) {
        Corrections c = Corrections::none;
        ForceSelection f;
        std::string message;
        EXPECT_TRUE(ReadCorrections(name.name, c, f, message)) << name.name;
        // Inequality of two bools is an exclusive or: a name changes either c or the forces. An
        // entry "none" (neither) or "all" (both) in the table would fail here.
        EXPECT_NE(c != Corrections::none, f.Any()) << name.name;
    }
    Corrections c = Corrections::none;
    ForceSelection f;
    std::string message;
    ASSERT_TRUE(ReadCorrections("all", c, f, message)) << message;
    // "all" leaves tides off.
    EXPECT_TRUE(c == Corrections::zonalTesseral && f.moon && f.sun && f.srp && f.drag && !f.tides);
    // c and f still hold the result of "all", so srp and drag come out false only if the call
    // clears the earlier selection.
    ASSERT_TRUE(ReadCorrections("zonal+tesseral+moon+sun", c, f, message)) << message;
    EXPECT_TRUE(f.moon && f.sun && !f.srp && !f.drag);
}

TEST(CommandLine, TheClosingHelpListsTheExitStatusesWithinTheWidth) {
    const std::string text = GrammarAndExitStatusHelp("bad input", "130 interrupted");
    EXPECT_NE(text.find("--opt=VALUE"), std::string::npos);
    // The help is wrapped, so a phrase may be split across lines; turning newlines into spaces
    // lets the searches below find it.
    std::string flat = text;
    for (char& c : flat)
        if (c == '\n') c = ' ';
    EXPECT_NE(flat.find("Exit status: 0 done, 1 bad input, 2 a faulty command line"), std::string::npos) << text;
    EXPECT_NE(flat.find(", 130 interrupted."), std::string::npos) << text;
    // The loop below measures only lines ended by a newline, so without this one the last line
    // would go unmeasured.
    EXPECT_EQ(text.back(), '\n');
    // For "ab\ncd\n" end is 2, then 5 with start at 3: both lengths are 2, the newline not
    // counted.
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        EXPECT_LE(end - start, 79u) << text.substr(start, end - start);
}

} // namespace
} // namespace pramutik

// The converter's output read back by the batch program's own model readers:
// whatever the names and the widths of the numbers in the input, the written
// file must keep its line layout.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "pramutik/model/gravity_model.hpp"
#include "tests/support/temporary_folder.hpp"
#include "tools/modelconv/model_conversion.hpp"

namespace pramutik {

namespace {

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// An ICGEM model of degree `maxDegree` without a model name, J2 and J3 of JGM-3
// and the coefficient lines `extra`.
std::string GfcText(const std::string& maxDegree, const std::string& extra) {
    return "begin_of_head\nearth_gravity_constant 0.3986004415E+15\nradius 0.63781363E+07\n"
           "max_degree " + maxDegree + "\nnorm fully_normalized\nend_of_head\n"
           "gfc 2 0 -0.484165371736E-03 0.0\ngfc 3 0 0.957254173792E-06 0.0\n"
           "gfc 2 2 0.243914352398E-05 -0.140016683654E-05\n" + extra;
}

// The model as the batch readers take it from the converted text.
GravityModel ReadBack(const std::string& converted) {
    TemporaryFolder folder;
    const std::string path = folder / "model.dat";
    std::ofstream(path, std::ios::binary) << converted;
    GravityModel model;
    ReadModelConstants(path, model);
    ReadZonalHarmonics(path, model);
    ReadTesseralHarmonics(path, model);
    return model;
}

void ExpectJgm3Terms(const GravityModel& model) {
    EXPECT_EQ(model.re, 6378.1363L);
    EXPECT_EQ(model.mu, 398600.4415L);
    EXPECT_GT(model.J[2], 1.08e-3L);
    EXPECT_LT(model.J[2], 1.09e-3L);
    EXPECT_LT(model.J[3], -2.5e-6L);
    EXPECT_GT(model.J[3], -2.6e-6L);
}

} // namespace

// A model without a name of its own takes the file name. Control characters in
// it (a line end would split line 1, the end mark would end the file for the
// readers) are written as '?', and the readers find radius and GM on lines 3
// and 4.
TEST(ModelConversion, FileNameWithControlCharactersStaysOneLine) {
    for (const std::string& name : {std::string("a\nb.gfc"), std::string("a\rb.gfc"), std::string("a\x1a" "b.gfc"),
                                    std::string("a\x7f" "b.gfc")}) {
        const std::string converted = ConvertModel(GfcText("3", ""), name);
        const std::string line1 = converted.substr(0, converted.find("\r\n"));
        for (char ch : line1) EXPECT_FALSE(static_cast<unsigned char>(ch) < 32 || ch == 127) << line1;
        EXPECT_NE(line1.find("a?b.gfc"), std::string::npos) << line1;
        ExpectJgm3Terms(ReadBack(converted));
    }
}

// Degrees and orders of five and six digits stay apart from each other; the
// readers skip those degrees and keep the others.
TEST(ModelConversion, WideDegreesAndOrdersStaySeparateFields) {
    const std::string converted =
        ConvertModel(GfcText("123456", "gfc 10000 10000 1.0E-09 2.0E-09\ngfc 123456 99999 1.0E-09 2.0E-09\n"
                                       "gfc 12345 0 1.0E-09 0.0\n"),
                     "wide.gfc");
    EXPECT_NE(converted.find("10000 10000 "), std::string::npos);
    EXPECT_NE(converted.find("123456 99999 "), std::string::npos);
    const GravityModel model = ReadBack(converted);
    ExpectJgm3Terms(model);
    // Entries 1 to 3 in file order: (2,0), (3,0), (2,2); nothing after them.
    EXPECT_EQ(model.tesseral[3].n, 2);
    EXPECT_EQ(model.tesseral[3].m, 2);
    EXPECT_EQ(model.tesseral[4].n, 0);
    EXPECT_EQ(model.tesseral[4].C, 0.0L);
}

// The line layout of the shipped model is unchanged by the field separation:
// the converter still writes data/jgm3.dat byte for byte (also checked by the
// modelconv.jgm3 test on the program); here through the library call.
TEST(ModelConversion, ShippedModelIsTheConvertedPublishedFile) {
    const std::string source = std::string(PRAMUTIK_SOURCE_DIR) + "/data/JGM3.cof";
    EXPECT_EQ(ConvertModel(ReadText(source), "JGM3.cof"),
              ReadText(std::string(PRAMUTIK_SOURCE_DIR) + "/data/jgm3.dat"));
}

} // namespace pramutik

// The tables of the language reference are the tables of the code: the function list is the
// function table (the same words in the same order, the same models, and "none" where
// neither build has a derivative), and the header settings are the header table (names,
// kinds, defaults and who acts on each).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <sc/ModelEnums.h>
#include <sc/SCLib.h>
#include <sc/priv/FunctionTable.h>
#include <support/DocText.h>

namespace
{
using Cells = test::DocCells;

std::vector<Cells> documentedRows(const std::string& section, std::size_t nCells)
{
    return test::documentedRows("ModelLanguage.md", section, nCells);
}

struct FunctionRow
{
    const char* word;
    const char* models;
    bool noDerivative;
};

#define EQNKIT_DOC_ROW(name, word, domain, op, cOp, arity, cArity, rule, cRule)                                        \
    {word, sc::priv::FunctionDomain::domain == sc::priv::FunctionDomain::Both ? "real and complex" : "complex",        \
     std::string(#rule) == "None" && std::string(#cRule) == "None"},
const std::vector<FunctionRow> cFunctions = {EQNKIT_FUNCTIONS(EQNKIT_DOC_ROW)};
#undef EQNKIT_DOC_ROW

TEST(LanguageReference, TheFunctionListIsTheFunctionTable)
{
    // Cells: the call, its models, what it computes, its derivative.
    const std::vector<Cells> documented = documentedRows("## Functions", 4);
    ASSERT_EQ(documented.size(), cFunctions.size());
    for (std::size_t i = 0; i < cFunctions.size(); ++i)
    {
        const std::string& call = documented[i][0];
        EXPECT_EQ(call.substr(1, call.find('(') - 1), cFunctions[i].word) << "row " << i;
        EXPECT_EQ(documented[i][1], cFunctions[i].models) << cFunctions[i].word;
        EXPECT_EQ(documented[i][3] == "none", cFunctions[i].noDerivative) << cFunctions[i].word;
    }
}

const sc::HeaderActor cHeaderActors[] = {
#define EQNKIT_HEADER_ACTOR(name, word, kind, value, actor) sc::HeaderActor::actor,
    EQNKIT_HEADER_PARAMS(EQNKIT_HEADER_ACTOR)
#undef EQNKIT_HEADER_ACTOR
};

// A setting's row of the reference against its kind and its default value.
void expectKindAndDefault(const Cells& row, sc::AttribKind kind, const td::Variant& value)
{
    const std::string& kindCell = row[1];
    const std::string& defaultCell = row[2];
    switch (kind)
    {
    case sc::Token::Integer:
        EXPECT_EQ(kindCell, "integer");
        EXPECT_EQ(defaultCell, std::to_string(value.i4Val()));
        break;
    case sc::Token::Real:
        EXPECT_EQ(kindCell, "real");
        EXPECT_EQ(std::stod(defaultCell), value.r8Val()) << defaultCell;
        break;
    case sc::Token::Boolean:
        EXPECT_EQ(kindCell, "boolean");
        EXPECT_EQ(defaultCell, value.boolVal() ? "true" : "false");
        break;
    case sc::Token::String:
        EXPECT_EQ(kindCell, "string");
        EXPECT_EQ(defaultCell, value.strVal().isEmpty() ? "empty" : "`" + std::string(value.strVal().c_str()) + "`");
        break;
    case sc::Token::EnumWord:
    {
        // Its words in the order of their values, the default among them.
        const std::vector<std::string> words = test::backtickedWords(kindCell);
        const std::vector<std::string> byDefault = test::backtickedWords(defaultCell);
        ASSERT_EQ(byDefault.size(), 1u) << defaultCell;
        const auto at = std::find(words.begin(), words.end(), byDefault[0]);
        ASSERT_NE(at, words.end()) << defaultCell;
        EXPECT_EQ(at - words.begin(), value.i4Val()) << defaultCell;
        break;
    }
    default: ADD_FAILURE() << "a setting of kind " << static_cast<int>(kind);
    }
}

TEST(LanguageReference, TheHeaderSettingsAreTheHeaderTable)
{
    // Cells: the setting, its kind, its default, who acts on it.
    const std::vector<Cells> documented = documentedRows("## Header settings", 4);
    ASSERT_EQ(documented.size(), sc::idx(sc::HeaderParam::NA));
    for (unsigned i = 0; i < sc::idx(sc::HeaderParam::NA); ++i)
    {
        const auto param = static_cast<sc::HeaderParam>(i);
        const Cells& row = documented[i];
        const std::string name = sc::getHeaderParamName(param);
        EXPECT_EQ(row[0], "`" + name + "`") << "row " << i;
        SCOPED_TRACE(name);
        expectKindAndDefault(row, sc::getHeaderParamKind(param), sc::HeaderDefaultValues[i]);
        const bool modelLibrary = cHeaderActors[i] == sc::HeaderActor::ModelLibrary;
        EXPECT_TRUE(row[3].starts_with(modelLibrary ? "the model library: " : "read and kept; nothing acts on it"))
            << row[3];
    }
}
} // namespace

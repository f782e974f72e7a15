/*
 * Tests the name table that maps user labels (variables, parameters, distributions, statistics) to
 * positions at the main and sub-model levels. Names are entered straight into the per-kind symbol
 * maps through the table's own string pool, the way the declarations reader enters them. After
 * buildNamePositions the table answers position-by-name and name-by-position queries. clean and a
 * move must leave a consistent table behind. Each test builds its own Naming, so no state passes
 * between tests, and the pool's chunk count shows whether pooled text was released.
 */
#include <sc/Naming.h>

#include <sstream>
#include <string>

#include <gtest/gtest.h>

namespace
{
using sc::ModelLevel;
using sc::Naming;
using sc::UserLabel;

// Enters a name the way the declarations reader does: pooled text, next index.
void declare(Naming& naming, UserLabel kind, ModelLevel level, const char* name)
{
    // Main-level names go into the main map and any other level into the sub-model map, so the
    // same text declared at both levels gets two independent entries.
    Naming::SymbolMap* pMap =
        level == ModelLevel::Main ? naming.getUserSymbolMap(kind) : naming.getUserSymbolSubModelMap(kind);
    td::PoolString key;
    td::PoolString::allocateIn(*naming.getStringMemManager(), key, static_cast<unsigned>(std::strlen(name)), name);
    // The position is the map's size before insertion, so names get 0, 1, 2 in declaration order
    // per kind and level; for example, x then y as Main variables get 0 and 1.
    unsigned pos = static_cast<unsigned>(pMap->size());
    pMap->emplace(key, pos);
}

// Builds a pooled lookup key for a name. The returned pointer refers to the member text, so it
// stays valid only until the next call, and each call allocates again in the table's pool.
struct Probe
{
    Naming& naming;
    td::PoolString text;
    const td::PoolString* operator()(const char* name)
    {
        // Cleared first so that each probe starts from a fresh PoolString rather than the previous
        // probe's text.
        text = td::PoolString();
        td::PoolString::allocateIn(*naming.getStringMemManager(), text, static_cast<unsigned>(std::strlen(name)), name);
        return &text;
    }
};

// Counts the chunks the string pool holds; CleanEmptiesEverything uses it to see that clean
// releases the pooled text.
unsigned chunkCount(Naming& naming)
{
    unsigned n = 0;
    naming.getStringMemManager()->forEachChunk([&n](td::UINT4) { ++n; });
    return n;
}

// A table with nothing declared and no buildNamePositions call must answer zero counts, -1
// positions and null names for both levels and every kind, Last included, rather than fail.
TEST(Naming, FreshTableAnswersEmpty)
{
    Naming naming;
    Probe probe{naming, {}};
    for (ModelLevel level : {ModelLevel::Main, ModelLevel::Sub})
    {
        EXPECT_EQ(naming.getNumberOfVars(level), 0u);
        EXPECT_EQ(naming.getNumberOfParams(level), 0u);
        for (UserLabel kind : {UserLabel::Var, UserLabel::Param, UserLabel::Distrib, UserLabel::Stat})
        {
            EXPECT_EQ(naming.getNumberOfUserLabels(kind, level), 0u);
            EXPECT_EQ(naming.getUserLabelPos(kind, probe("x"), level), -1);
        }
        EXPECT_EQ(naming.getNumberOfUserLabels(UserLabel::Last, level), 0u);
        EXPECT_EQ(naming.getUserLabelName(UserLabel::Last, 0, level), nullptr);
    }
    // A null name is accepted and reported as not found.
    EXPECT_EQ(naming.getVarPos(nullptr, ModelLevel::Main), -1);
}

// Positions are counted per kind and per level: y is 1 among Main variables but 0 among Sub
// variables, and a name declared under one kind or level is not found under another.
TEST(Naming, PositionsAndLevelsAreIndependent)
{
    Naming naming;
    Probe probe{naming, {}};
    declare(naming, UserLabel::Var, ModelLevel::Main, "x");
    declare(naming, UserLabel::Var, ModelLevel::Main, "y");
    declare(naming, UserLabel::Param, ModelLevel::Main, "a");
    declare(naming, UserLabel::Stat, ModelLevel::Main, "st");
    declare(naming, UserLabel::Var, ModelLevel::Sub, "y");
    naming.buildNamePositions();

    struct Case
    {
        UserLabel kind;
        ModelLevel level;
        const char* name;
        int pos;
    } cases[] = {
        {UserLabel::Var, ModelLevel::Main, "x", 0},    {UserLabel::Var, ModelLevel::Main, "y", 1},
        {UserLabel::Param, ModelLevel::Main, "a", 0},  {UserLabel::Stat, ModelLevel::Main, "st", 0},
        {UserLabel::Var, ModelLevel::Sub, "y", 0},     {UserLabel::Var, ModelLevel::Sub, "x", -1},
        {UserLabel::Param, ModelLevel::Main, "x", -1}, {UserLabel::Param, ModelLevel::Sub, "a", -1},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(naming.getUserLabelPos(c.kind, probe(c.name), c.level), c.pos) << c.name;
        // Only found names are read back by position, which checks that the name-by-position
        // lookup inverts the position lookup.
        if (c.pos >= 0)
        {
            EXPECT_STREQ(naming.getUserLabelName(c.kind, static_cast<unsigned>(c.pos), c.level)->c_str(), c.name);
        }
    }
    EXPECT_STREQ(naming.getVarName(1, ModelLevel::Main)->c_str(), "y");
    EXPECT_STREQ(naming.getParamName(0, ModelLevel::Main)->c_str(), "a");
    EXPECT_EQ(naming.getNumberOfVars(ModelLevel::Sub), 1u);
    EXPECT_EQ(naming.getVarPos(probe(""), ModelLevel::Main), -1);
    // Index 2 is one past the two Main variables, so the lookup yields null.
    EXPECT_EQ(naming.getVarName(2, ModelLevel::Main), nullptr);
}

// clean must drop the declared labels of both levels, the duplicate sets and every pooled chunk,
// after which lookups behave as on a fresh table.
TEST(Naming, CleanEmptiesEverything)
{
    Naming naming;
    Probe probe{naming, {}};
    declare(naming, UserLabel::Var, ModelLevel::Main, "x");
    declare(naming, UserLabel::Param, ModelLevel::Sub, "p");
    declare(naming, UserLabel::Distrib, ModelLevel::Sub, "d");
    td::PoolString dup;
    td::PoolString::allocateIn(*naming.getStringMemManager(), dup, 1, "x");
    // The duplicate set is filled directly so that clean has a non-empty duplicate set to empty.
    naming.getDuplicatedVarsAndParams()[0].insert(dup);
    naming.buildNamePositions();
    // Asserting chunks exist first means the later zero count shows a release, not a pool that was
    // never used.
    ASSERT_GT(chunkCount(naming), 0u);

    naming.clean();
    EXPECT_EQ(chunkCount(naming), 0u);
    // k runs over four label kinds, and each of the three per-kind arrays is checked at every
    // index.
    for (int k = 0; k < 4; ++k)
    {
        EXPECT_TRUE(naming.getUserLabels()[k].empty());
        EXPECT_TRUE(naming.getUserSubModelLabels()[k].empty());
        EXPECT_TRUE(naming.getDuplicatedVarsAndParams()[k].empty());
    }
    EXPECT_EQ(naming.getVarName(0, ModelLevel::Main), nullptr);
    EXPECT_EQ(naming.getVarPos(probe("x"), ModelLevel::Main), -1);
}

TEST(Naming, ListingOfVariablesAndParameters)
{
    Naming naming;
    declare(naming, UserLabel::Var, ModelLevel::Main, "x");
    std::ostringstream os;
    naming.showVarsAndParams(os);
    // The exact expected text fixes the section order: main variables, main parameters, sub-model
    // variables, sub-model parameters, each with its size and one "name pos=N" line per entry.
    EXPECT_EQ(os.str(), "MMVars size=1\n--------------\nx pos=0\n--------------\n\n"
                        "MMParams size=0\n--------------\n\n"
                        "SMVars size=0\n--------------\n--------------\n\n"
                        "SMParams size=0\n--------------\n");

    // The listing shows declared names without a buildNamePositions call.
    declare(naming, UserLabel::Param, ModelLevel::Sub, "k");
    std::ostringstream os2;
    naming.showVarsAndParams(os2);
    // Only the SMParams section is matched, because the first check already fixes the rest of the
    // layout.
    EXPECT_NE(os2.str().find("SMParams size=1\n--------------\nk pos=0\n"), std::string::npos);
}

// The source is deleted before any lookup, so the names can only be read if the moved-to table
// holds its own maps and pooled text.
TEST(Naming, MovedTableOutlivesItsSource)
{
    Naming* pSource = new Naming;
    declare(*pSource, UserLabel::Var, ModelLevel::Main, "x");
    declare(*pSource, UserLabel::Param, ModelLevel::Sub, "p");
    pSource->buildNamePositions();
    Naming moved(std::move(*pSource));
    delete pSource;
    EXPECT_STREQ(moved.getVarName(0, ModelLevel::Main)->c_str(), "x");
    EXPECT_STREQ(moved.getParamName(0, ModelLevel::Sub)->c_str(), "p");
}
} // namespace

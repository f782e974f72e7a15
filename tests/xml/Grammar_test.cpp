/*
 * Table-driven tests of the accepted grammar. Each Case gives an input and either the expected
 * tree dump or the expected error message and kind. runAll parses every input through
 * parseEverywhere, and expectCase compares the outcome with the case. The tables cover the
 * declaration and byte order marks, elements and attributes, texts and entities, comments with
 * CDATA, DOCTYPE and processing instructions, what may follow the root, and the kept DOCTYPE text.
 */
#include "XmlSupport.h"

namespace
{
using test::Outcome;
using test::parseEverywhere;
using test::withDecl;

// An expected outcome: the dump of the tree, or an error message and kind.
struct Case
{
    std::string input;
    // As the expectations show, a dump is the name, then [attributes] in source order, then
    // 'text', then (children) separated by spaces. Text at document level appears under #.
    const char* tree;
    // A null message marks a case that must succeed.
    const char* message = nullptr;
    int kind = -1;
};

// Aggregate initialisation leaves message null and kind -1, so ok cases take the success branch.
Case ok(std::string input, const char* tree) { return {std::move(input), tree}; }
// kind defaults to 1, which most token errors use. Declaration errors use 8, file-level errors 3
// and 7, end of input 0, and content after the root 9.
Case fails(std::string input, const char* message, int kind = 1) { return {std::move(input), nullptr, message, kind}; }

void expectCase(const Case& c, const Outcome& o)
{
    // The branch depends on message, not tree, and tree is null in every failing case.
    if (!c.message)
    {
        EXPECT_TRUE(o.ok) << c.input << " gave " << o;
        // The dump is compared only on success.
        EXPECT_EQ(o.tree, c.tree) << c.input;
        return;
    }
    EXPECT_FALSE(o.ok) << c.input;
    EXPECT_EQ(o.message, c.message) << c.input;
    EXPECT_EQ(o.kind, c.kind) << c.input;
}

void runAll(const std::vector<Case>& cases)
{
    for (const Case& c : cases)
        expectCase(c, parseEverywhere(c.input));
}

TEST(XmlDeclaration, FormsAndMarks)
{
    // The three-byte mark is accepted before the declaration. The two-byte marks in the table give
    // "Unsupported file encoding", and truncated marks give "Not an XML file".
    const std::string bom = "\xEF\xBB\xBF";
    // The declaration must begin the text after optional whitespace. version must come first and
    // be 1.0. encoding accepts only the UTF-8 spellings shown, and standalone is rejected with the
    // version message. Text without a declaration gives "Not an XML file" (kind 3), while a
    // declaration with nothing after it runs out with kind 0.
    runAll({
        ok("<?xml version='1.0'?><a/>", "a"),
        ok("<?xml version=\"1.0\" encoding=\"UTF-8\"?><a/>", "a"),
        ok("<?xml version='1.0' encoding='utf-8' ?><a/>", "a"),
        ok("<?xml version = '1.0' encoding = 'Utf8'?><a/>", "a"),
        ok(" \r\n\t<?xml version='1.0'?>\n<a/>\n", "a"),
        ok(bom + "<?xml version='1.0'?><a/>", "a"),
        fails("<?xml version='1.0' encoding='UTF-16'?><a/>", "Unsupported XML encoding", 8),
        fails("<?xml version='1.1'?><a/>", "Unsupported XML version", 8),
        fails("<?xml version='1.0' standalone='yes'?><a/>", "Unsupported XML version", 8),
        fails("<?xml encoding='UTF-8' version='1.0'?><a/>", "XML version expected", 8),
        fails("<?xml ?><abcdefgh/>", "XML version expected", 8),
        fails("<? xml version='1.0'?><a/>", "Wrong XML header", 8),
        fails("<?XML version='1.0'?><a/>", "Wrong XML header", 8),
        fails("<?xmlns version='1.0'?><a/>", "Wrong XML header", 8),
        fails("<abcdefgh/><!-- -->", "Wrong XML header", 8),
        fails("<?xml version='1.0' ><a/>", "Wrong XML header", 8),
        fails("x <?xml version='1.0'?><a/>", "Wrong header file", 8),
        fails("<?xml version '1.0'?><a/>", "Wrong XML header: Expected '=' after 'version'", 8),
        fails("<?xml version='1.0' encoding 'UTF-8'?><a/>", "Wrong XML header: Expected '=' after 'version'", 8),
        fails("<?xml version=1.0?><a/>", "Wrong XML header: Expected version number", 8),
        fails("<?xml version='1.0' encoding=UTF-8?><a/>", "Wrong XML header: Expected version number", 8),
        fails("<?xml version='1.0' encoding='UTF-8'><a/>", "Wrong XML header: Expected xml header closing sign '?'", 8),
        fails("<?xml version='1.0'? ><a/>", "Wrong XML header: Expected xml header closing sign '>'", 8),
        fails("<?xml version='1.0' encoding='UTF-8'?x<a/>", "Wrong XML header: Expected xml header closing sign '>'",
              8),
        fails("", "Not an XML file", 3),
        fails("<a/>     ", "Not an XML file", 3),
        fails("\xFE\xFF<?xml version='1.0'?><a/>", "Unsupported file encoding", 7),
        fails("\xFF\xFE<?xml version='1.0'?><a/>", "Unsupported file encoding", 7),
        fails("\xEF\xBB<?xml version='1.0'?><a/>", "Not an XML file", 3),
        fails("\xFF<?xml version='1.0'?><a/>", "Not an XML file", 3),
        fails("<?xml version='1.0'?>", "End of input detected", 0),
    });
}

TEST(XmlDeclaration, TextWithoutDeclaration)
{
    struct Row
    {
        const char* text;
        const char* tree;
    };
    const Row rows[] = {{"<a/>", "a"}, {"  <a x='1'>t</a>  ", "a[x=1]'t'"}, {"<abcdefgh/>", "abcdefgh"}};
    for (const Row& r : rows)
    {
        // Passing false lets the text omit the declaration. Without that, a text starting like
        // <abcdefgh/> fails as a wrong header.
        Outcome o = test::parseText(r.text, false);
        EXPECT_TRUE(o.ok) << r.text;
        EXPECT_EQ(o.tree, r.tree);
    }
    // Empty text without a declaration ends as end of input, kind 0, not as "Not an XML file".
    Outcome empty = test::parseText("", false);
    EXPECT_EQ(empty.message, "End of input detected");
    EXPECT_EQ(empty.kind, 0);
}

TEST(XmlGrammar, ElementsAndAttributes)
{
    // Duplicate attributes are found by name even between colliding names such as bA and ca.
    // Blanks and line breaks around attributes are allowed, values keep quotes of the other kind
    // and < or >, and names may contain colons, dashes, dots and underscores. A mismatched end tag
    // reports both names, and an unclosed tag or value runs out with kind 0.
    runAll({
        ok(withDecl("<a x='1' y=\"2\"/>"), "a[x=1,y=2]"),
        // An attribute given twice is not well-formed, also with a name of equal hash and
        // length between (bA and ca) and in a nested element.
        fails(withDecl("<a x='1' x='2'/>"), "Attribute 'x' given twice in element 'a'"),
        fails(withDecl("<a x='1' y='2' x='1'></a>"), "Attribute 'x' given twice in element 'a'"),
        fails(withDecl("<r><a bA='1' ca='2' bA='3'/></r>"), "Attribute 'bA' given twice in element 'a'"),
        ok(withDecl("<a bA='1' ca='2'/>"), "a[bA=1,ca=2]"),
        ok(withDecl("<r x='1'><a x='2'/><a x='3'/></r>"), "r[x=1](a[x=2] a[x=3])"),
        ok(withDecl("<a\n x = '1'\r\n\ty='' ></a>"), "a[x=1,y=]"),
        ok(withDecl("<a x=\"it's\" y='say \"hi\"' z='a<b>c'/>"), "a[x=it's,y=say \"hi\",z=a<b>c]"),
        ok(withDecl("<a:b-c.d_1 e:f='1'/>"), "a:b-c.d_1[e:f=1]"),
        ok(withDecl("<r><p/><q></q><p>t</p></r>"), "r(p q p't')"),
        ok(withDecl("<a\n/>"), "a"),
        fails(withDecl("<a x=1/>"), "Unexpected token"),
        fails(withDecl("<a x='1'/ >"), "Unexpected token! Expected '>'"),
        fails(withDecl("<a/ >"), "Unexpected token"),
        fails(withDecl("<a x/>"), "Unexpected token"),
        fails(withDecl("<a x='1' !/>"), "Unexpected token"),
        fails(withDecl("<a \xC3\xA4='1'/>"), "Unexpected token"),
        fails(withDecl("<a><1/></a>"), "Invalid element name"),
        fails(withDecl("<a></ b></a>"), "Unexpected token"),
        fails(withDecl("<a></a ></a>"), "Unexpected token"),
        fails(withDecl("<a><b></c></a>"), "Unexpected closing element name: 'c'. Expected: 'b'"),
        // Equal hash and length are not the same name.
        fails(withDecl("<a><bA></ca></a>"), "Unexpected closing element name: 'ca'. Expected: 'bA'"),
        fails(withDecl("</a>"), "Unexpected closing element name: 'a'. No element is open"),
        fails(withDecl("<a>"), "End of input detected", 0),
        fails(withDecl("<a x='1"), "End of input detected", 0),
    });
}

TEST(XmlGrammar, TextsAndEntities)
{
    // Only lowercase predefined entities, nbsp and decimal character references are decoded.
    // Hexadecimal, zero and malformed references fail. Text made only of whitespace, including
    // whitespace from references, is dropped, while other text keeps its blanks. As "one<b/>two"
    // shows, an element keeps only the text after its last child.
    runAll({
        ok(withDecl("<a>1 &lt; 2 &amp;&amp; b &gt; c</a>"), "a'1 < 2 && b > c'"),
        ok(withDecl("<a x='&apos;&quot;&#65;&#8364;'>&#9;x</a>"), "a[x='\"A\xE2\x82\xAC]'\tx'"),
        ok(withDecl("<a>&#9;&#10;</a>"), "a"),
        ok(withDecl("<a>&nbsp;</a>"), "a'\xC2\xA0'"),
        ok(withDecl("<a>&#32;</a>"), "a"),
        ok(withDecl("<a>one<b/>two</a>"), "a'two'(b)"),
        ok(withDecl("<a><b/>-5</a>"), "a'-5'(b)"),
        ok(withDecl("<a><b/>&lt;5</a>"), "a'<5'(b)"),
        ok(withDecl("<a><!-- c -->=5</a>"), "a'=5'"),
        ok(withDecl("<a><?pi?>>x</a>"), "a'>x'"),
        ok(withDecl("<a>  x \n</a>"), "a'  x \n'"),
        ok(withDecl("<a>   </a>"), "a"),
        ok(withDecl("<a>\n  <b/>\n</a>"), "a(b)"),
        ok(withDecl("<a>>\"'\xC3\xA4</a>"), "a'>\"'\xC3\xA4'"),
        ok(withDecl("lead<a/>"), "#'lead' a"),
        fails(withDecl("<a>&#x41;</a>"), "Wrong unicode formating!"),
        fails(withDecl("<a>&#12345;</a>"), "Wrong unicode formating!"),
        fails(withDecl("<a>&#0;</a>"), "Wrong unicode formating!"),
        fails(withDecl("<a>&#0000;</a>"), "Wrong unicode formating!"),
        fails(withDecl("<a>&#1a;</a>"), "Wrong unicode formating!"),
        fails(withDecl("<a>&#;</a>"), "Wrong unicode formating!"),
        fails(withDecl("<a>&foo;</a>"), "Unexpected character while parsing special character in string"),
        fails(withDecl("<a>&AMP;</a>"), "Unexpected character while parsing special character in string"),
        fails(withDecl("<a x='&ampx'/>"), "Unexpected character while parsing special character in string"),
        fails(withDecl("<a>&nbx;</a>"), "Unexpected character while parsing special character in string nbsp"),
        fails(withDecl("<a>&#65</a>"), "Wrong unicode formating!"),
    });
}

TEST(XmlGrammar, MarkupDeclarationsAndInstructions)
{
    // CDATA is kept raw, so &amp; stays literal and brackets before ]]> remain. Whitespace-only
    // CDATA is dropped, and text after CDATA replaces it. A comment may not contain --. A
    // processing instruction needs = and quoted values, and a later <?xml ...?> is read as one.
    runAll({
        ok(withDecl("<a><![CDATA[x<y]]]></a>"), "a'x<y]'"),
        ok(withDecl("<a><![CDATA[&amp;]]]]]></a>"), "a'&amp;]]]'"),
        ok(withDecl("<a>t<![CDATA[ \n ]]></a>"), "a't'"),
        ok(withDecl("<a><![CDATA[]]></a>"), "a"),
        ok(withDecl("<a><![CDATA[x]]>;y</a>"), "a';y'"),
        ok(withDecl("<![CDATA[d]]><a/>"), "#'d' a"),
        ok(withDecl("<!-- c --><a><!----><!-- x-y --></a>"), "a"),
        ok(withDecl("<!DOCTYPE model SYSTEM 'm.dtd'>\n<a/>"), "a"),
        ok(withDecl("<?pi a='1' b=\"2\"?><?xml version='1.0'?><a/>"), "a"),
        fails(withDecl("<a><![CDAT[x]]></a>"), "Unexpected token"),
        fails(withDecl("<a><![CDATA [x]]></a>"), "Unexpected token"),
        fails(withDecl("<a><!-- a -- b --></a>"), "Unexpected token! Comments are not closed with '>'"),
        fails(withDecl("<a><!- x --></a>"), "Unexpected token"),
        fails(withDecl("<a><!x></a>"), "Unexpected token"),
        fails(withDecl("<!DOCTYP a><a/>"), "Unexpected token"),
        fails(withDecl("<?1pi?><a/>"), "Unexpected token. Expected working instructions name"),
        fails(withDecl("<?pi a 1?><a/>"),
              "Unexpected token while parsing working instructions attribute. Expected '='"),
        fails(withDecl("<?pi a=1?><a/>"),
              "Unexpected token while parsing working instructions attribute. Expected '\"' or \"'\""),
        fails(withDecl("<?pi a='1'><a/>"), "Unexpected token while parsing working instructions name"),
        fails(withDecl("<?pi?x<a/>"), "Unexpected token while parsing working instructions attribute. Expected '>'"),
    });
}

TEST(XmlGrammar, Tail)
{
    // After the root, only blanks and complete comments may follow. An unfinished comment or a
    // lone < runs out with kind 0, and any other content gives kind 9.
    runAll({
        ok(withDecl("<a/>  <!-- c -->  "), "a"),
        ok(withDecl("<a/><!-- c -->"), "a"),
        ok(withDecl("<a/>\n<!---->\n<!-- d -->\n"), "a"),
        fails(withDecl("<a/><!-- c"), "End of input detected", 0),
        fails(withDecl("<a/><!-"), "End of input detected", 0),
        fails(withDecl("<a/><"), "End of input detected", 0),
        fails(withDecl("<a/><!-- c -- >"), "Unexpected token! Trailing comments are not closed with '>'"),
        fails(withDecl("<a>x</a><b/>"), "Unexpected token at the end of xml", 9),
        fails(withDecl("<a/><?pi?>"), "Unexpected token at the end of xml", 9),
        fails(withDecl("<a/><!x-->"), "Unexpected token at the end of xml", 9),
        fails(withDecl("<a/></a>"), "Unexpected token at the end of xml", 9),
        fails(withDecl("<a/>x"), "Unexpected token at the end of xml", 9),
    });
}

TEST(XmlGrammar, DocTypeTextIsKept)
{
    SAXParser parser;
    test::RecordingReporter quiet;
    // The second DOCTYPE is blank, and the kept text is expected to be the first one's body after
    // its keyword.
    ASSERT_TRUE(parser.parseMemory(withDecl("<!DOCTYPE model [x]><!DOCTYPE  ><a/>").c_str(), &quiet, true));
    EXPECT_STREQ(parser.getDocType().c_str(), "model [x]");
    // Parsing again with the same parser clears the DOCTYPE text of the previous parse.
    ASSERT_TRUE(parser.parseMemory(withDecl("<a/>").c_str(), &quiet, true));
    EXPECT_TRUE(parser.getDocType().isEmpty());
}
} // namespace

// The messages of the toolkit, one table: the keys it sends to an sc::ILog, the fixed texts
// of a solver's error log and the texts the model library shows, kept exactly as shown.
#pragma once

namespace sc::msg
{
// Who writes a row. A key (a row of the first six roads) begins with its road's prefix and
// holds no blank; a text (a row of the other roads) begins with no key's prefix. Each "@" of
// an error-log text takes the next argument of its entry.
enum class Road : unsigned char
{
    Loader,       // "@ML." the model loader
    Counting,     // "@CE." the counting of a model's expressions
    Solving,      // "@SC." the solvers and the builders
    ModelBuilder, // "@CS." the model builder: generators, statistics and counts
    Tree,         // "@ET." the expression tree
    Library,      // "SC." or "MS." the model library
    ParserLog,    // error-log texts of the expression parser (model texts)
    TreeLog,      // error-log texts of differentiation
    XmlLog,       // error-log texts of the XML builder
    BuildLog,     // error-log texts of a build on either road
    SolveLog,     // error-log texts of a solve or a step
    LibraryText   // texts the model library shows on the logger
};

// The rows: the constant (sc::msg::<constant>), its road and its text, kept exactly as the
// system shows it, misspellings included. No two rows have the same text; the build fails
// on a row whose text does not fit its road (EqnKitShared/src/MessageRows.cpp);
// structure.messagesReached fails on a row that a whole test run does not show, and
// structure.messagesNamed on a row that no test names in a literal.
// clang-format off
#define EQNKIT_MESSAGES(X)                                                                                             \
    /* constant                          road          text */                                                         \
    /* Error-log texts of the expression parser's text road; each "@" takes the lexeme. */                             \
    X(txtBracketsMismatch,             ParserLog,    "Brackets mismatch")                                              \
    X(txtUnexpectedToken,              ParserLog,    "Unexpected token: @")                                            \
    X(txtMissingOpenBracket,           ParserLog,    "Missing open bracket after function name!")                      \
    X(txtUnknownSymbol,                ParserLog,    "Unknown variable or parameter: @")                               \
    X(txtTwoConsecutiveNumbers,        ParserLog,    "Error in expression (two consecutive numbers without operator)") \
    X(txtNestedConj,                   ParserLog,    "Nested complex conj functions are not allowed!")                 \
    /* A character no text may hold: its code point and what it is ("U+200B zero-width space"). */                     \
    X(txtCharacterNotAllowed,          ParserLog,    "Character not allowed: @")                                       \
    /* Error-log text of the XML road: an assignment operator after the one of an equation, */                         \
    /* an assignment or an ODE; the position (1-based) and the text. */                                                \
    X(txtSecondAssignment,             XmlLog,       "Second assignment operator at position @ in: @")                 \
    /* Error-log text of the XML road: an equation whose top operation is a comparison; the */                         \
    /* comparison, its position (1-based) and the text. */                                                             \
    X(txtComparisonAsEquation,         XmlLog,       "Equation is a comparison (@ at position @): @")                  \
    /* Error-log text of the XML road: more equality constraints than variables (the counts), */                       \
    /* at the ECs element. */                                                                                          \
    X(txtTooManyConstraints,           XmlLog,       "Detected @ variables and @ equality constraints!")               \
    /* Error-log text of the XML road: a declared name that is a word of the model language. */                        \
    X(txtLanguageWordAsName,           XmlLog,       "Name @ is a reserved word of the model language!")               \
                                                                                                                       \
    /* Model loader ("@ML.") */                                                                                        \
    X(mlHeaderIncorrectOrMissing,      Loader,       "@ML.HeaderIncorrectOrMissing")                                   \
    X(mlHeaderTokError,                Loader,       "@ML.HeaderTokError")                                             \
    X(mlHeaderFirstTokenErr,           Loader,       "@ML.HeaderFirstTokenErr")                                        \
    X(mlHeaderWithoutColon,            Loader,       "@ML.HeaderWithout:")                                             \
    X(mlHeaderTokenAfterColon,         Loader,       "@ML.HeaderTokenAfter:")                                          \
    X(mlHeaderParamIncomplete,         Loader,       "@ML.HeaderParamIncomplete")                                      \
    X(mlHeaderEndAfter,                Loader,       "@ML.HeaderEndAfter")                                             \
    X(mlHeaderParamUnknown,            Loader,       "@ML.HeaderParamUnknown")                                         \
    X(mlHeaderParamExpEq,              Loader,       "@ML.HeaderParamExp=")                                            \
    X(mlHeaderReportExp,               Loader,       "@ML.HeaderReportExp")                                            \
    X(mlHeaderWrongEqPos,              Loader,       "@ML.HeaderWrong=Pos")                                            \
    X(mlHeaderWrongConstPos,           Loader,       "@ML.HeaderWrongConstPos")                                        \
    X(mlHeaderWrongParamType,          Loader,       "@ML.HeaderWrongParamType")                                       \
    X(mlHeaderUnknownParamType,        Loader,       "@ML.HeaderUnknownParamType")                                     \
    X(mlCannotOpenFile,                Loader,       "@ML.CannotOpenFile")                                             \
    X(mlSymbolIndexTooBig,             Loader,       "@ML.SymbolIndexTooBig")                                          \
    X(mlEmptyModel,                    Loader,       "@ML.EmptyModel")                                                 \
    X(mlWrongModelPos,                 Loader,       "@ML.WrongModelPos")                                              \
    X(mlWrongSubModelPos,              Loader,       "@ML.WrongSubModelPos")                                           \
    X(mlUnexpectedToken,               Loader,       "@ML.UnexpectedToken")                                            \
    X(mlVarDDVars,                     Loader,       "@ML.VarDDVars")                                                  \
    X(mlVarDDInPars,                   Loader,       "@ML.VarDDInPars")                                                \
    X(mlVarDDInDists,                  Loader,       "@ML.VarDDInDists")                                               \
    X(mlParDDInPars,                   Loader,       "@ML.ParDDInPars")                                                \
    X(mlParDDInVars,                   Loader,       "@ML.ParDDInVars")                                                \
    X(mlParDDInDists,                  Loader,       "@ML.ParDDInDists")                                               \
    X(mlDistDDInPars,                  Loader,       "@ML.DistDDInPars")                                               \
    X(mlDistDDInVars,                  Loader,       "@ML.DistDDInVars")                                               \
    X(mlDistDDInDists,                 Loader,       "@ML.DistDDInDists")                                              \
    X(mlSubVarDDSubVars,               Loader,       "@ML.SubVarDDSubVars")                                            \
    X(mlSubVarDDSubPars,               Loader,       "@ML.SubVarDDSubPars")                                            \
    X(mlSubVarDDSubDists,              Loader,       "@ML.SubVarDDSubDists")                                           \
    X(mlSubParDDSubVars,               Loader,       "@ML.SubParDDSubVars")                                            \
    X(mlSubParDDSubPars,               Loader,       "@ML.SubParDDSubPars")                                            \
    X(mlSubParDDInPars,                Loader,       "@ML.SubParDDInPars")                                             \
    X(mlSubParDDSubDists,              Loader,       "@ML.SubParDDSubDists")                                           \
    X(mlCopiedParDDInSubModel,         Loader,       "@ML.CopiedParDDInSubModel")                                      \
    X(mlMainRefInMainModel,            Loader,       "@ML.MainRefInMainModel")                                         \
    X(mlNoDotAfterBase,                Loader,       "@ML.NoDotAfterBase")                                             \
    X(mlUnknownLblBase,                Loader,       "@ML.UnknownLblBase")                                             \
    X(mlConsecCase,                    Loader,       "@ML.ConsecCase")                                                 \
    X(mlSemicolonInCaseCond,           Loader,       "@ML.;InCaseCond")                                                \
    X(mlAttribStartGr,                 Loader,       "@ML.AttribStartGr")                                              \
    X(mlConsAttribStartToken,          Loader,       "@ML.ConsAttribStartToken")                                       \
    X(mlAttribEndGr,                   Loader,       "@ML.AttribEndGr")                                                \
    X(mlConsAttribEndToken,            Loader,       "@ML.ConsAttribEndToken")                                         \
    X(mlUnknownAttName,                Loader,       "@ML.UnknownAttName")                                             \
    X(mlExpectedAttName,               Loader,       "@ML.ExpectedAttName")                                            \
    X(mlExpectedEqInAttDef,            Loader,       "@ML.Expected=InAttDef")                                          \
    X(mlUnknownLbl,                    Loader,       "@ML.UnknownLbl")                                                 \
    X(mlUnknownLblSM,                  Loader,       "@ML.UnknownLblSM")                                               \
    X(mlExprAfterEnd,                  Loader,       "@ML.ExprAfterEnd")                                               \
    X(mlExprAfterGroup,                Loader,       "@ML.ExprAfterGroup")                                             \
    X(mlGroupNotFirst,                 Loader,       "@ML.GroupNotFirst")                                              \
    X(mlDblGroupInModel,               Loader,       "@ML.DblGroupInModel")                                            \
    X(mlSemiColNoExpr,                 Loader,       "@ML.SemiColNoExpr")                                              \
    X(mlEmptyExpression,               Loader,       "@ML.EmptyExpression")                                            \
    X(mlWrongCurrentGroup,             Loader,       "@ML.WrongCurrentGroup")                                          \
    X(mlAttribStartEndMismatch,        Loader,       "@ML.AttribStartEndMismatch")                                     \
    X(mlMissDomainEn,                  Loader,       "@ML.MissDomainEn")                                               \
    X(mlMissModelTypeEn,               Loader,       "@ML.MissModelTypeEn")                                            \
    X(mlWrongModelType,                Loader,       "@ML.WrongModelType")                                             \
    X(mlWrongMethodType,               Loader,       "@ML.WrongMethodType")                                            \
    X(mlWrongEpsType,                  Loader,       "@ML.WrongEpsType")                                               \
    X(mlNegativeEpsUseDefault,         Loader,       "@ML.NegativeEpsUseDefault")                                      \
    X(mlWrongModelNameType,            Loader,       "@ML.WrongModelNameType")                                         \
    /* A word of the language declared as a name; the entry names the word. */                                         \
    X(mlReservedWordAsName,            Loader,       "@ML.ReservedWordAsName")                                         \
    /* A line of one word and a colon whose word is no group; the entry names the word. */                             \
    X(mlUnknownGroupName,              Loader,       "@ML.UnknownGroupName")                                           \
    /* A value beyond the 32-bit range given to a header setting or an attribute of integer */                         \
    /* kind; the entry names the setting or the attribute. */                                                          \
    X(mlIntegerOutOfRange,             Loader,       "@ML.IntegerOutOfRange")                                          \
    /* A derivative mark in a group other than ODEs; the entry names the group. */                                     \
    X(mlDerivOutsideODEs,              Loader,       "@ML.DerivOutsideODEs")                                           \
    /* A header that the model's line follows without an end line: at the header's line. */                            \
    X(mlHeaderWithoutEnd,              Loader,       "@ML.HeaderWithoutEnd")                                           \
    /* An integer header setting written as a real number, which is cut to its integer part: */                        \
    /* a warning at the value, with the setting's name. */                                                             \
    X(mlHeaderRealCut,                 Loader,       "@ML.HeaderRealCut")                                              \
    /* A header setting given again, whose later value is used: a warning at the later name, */                        \
    /* with the setting's name. */                                                                                     \
    X(mlHeaderParamTwice,              Loader,       "@ML.HeaderParamTwice")                                           \
    /* An attribute given again on a Model or SubModel line, whose later value is used: a */                           \
    /* warning at the later name, with the attribute's name. */                                                        \
    X(mlAttribTwice,                   Loader,       "@ML.AttribTwice")                                                \
    /* A sub-model's copyPars beyond the main model's number of parameters, of which all are */                        \
    /* copied: a warning at the value, with that number. */                                                            \
    X(mlCopyParsBeyondParams,          Loader,       "@ML.CopyParsBeyondParams")                                       \
    /* An if, switch, group or plot that a group line or the text's end finds open: at its word. */                    \
    X(mlBlockWithoutEnd,               Loader,       "@ML.BlockWithoutEnd")                                            \
    /* A word that opens a block after other tokens of its statement (else if): at the word. */                        \
    X(mlBlockWordNotFirst,             Loader,       "@ML.BlockWordNotFirst")                                          \
    /* An else, case or default that no block holds: at the word. */                                                   \
    X(mlBranchWithoutBlock,            Loader,       "@ML.BranchWithoutBlock")                                         \
    /* A statement of a declaration group that does not begin with the name it declares: at its */                     \
    /* first token. */                                                                                                 \
    X(mlDeclarationWithoutName,        Loader,       "@ML.DeclarationWithoutName")                                     \
    /* A statement that begins with the colon of a group line whose group name is missing: at */                       \
    /* the colon. */                                                                                                   \
    X(mlGroupNameMissing,              Loader,       "@ML.GroupNameMissing")                                           \
    /* Tokens after an else on its statement (the else stands alone): at the first of them. */                         \
    X(mlExprAfterElse,                 Loader,       "@ML.ExprAfterElse")                                              \
    /* A name of a group that stands before the Model line, whose names are therefore not */                           \
    /* declared: at that group's line. */                                                                              \
    X(mlGroupBeforeModel,              Loader,       "@ML.GroupBeforeModel")                                           \
    /* A SubModel after the main model's equation groups (it stands after the main model's */                          \
    /* declarations, before its equation groups): at the SubModel line. */                                             \
    X(mlSubModelAfterEquations,        Loader,       "@ML.SubModelAfterEquations")                                     \
    /* A sub-model's copyPars that is no whole number of at least 0 (-1, 2.5, a word), which */                        \
    /* copies as before (all, the integer part, none): a warning at the value, with the number */                      \
    /* of parameters copied. */                                                                                        \
    X(mlCopyParsNotCount,              Loader,       "@ML.CopyParsNotCount")                                           \
    /* A case whose condition runs into its equation (case b > 1 x = 1): at the token where the */                     \
    /* missing -> belongs. */                                                                                          \
    X(mlCaseWithoutArrow,              Loader,       "@ML.CaseWithoutArrow")                                           \
    /* A header value written as an expression (dTime = 1/50): at the value, with the setting's */                     \
    /* name. */                                                                                                        \
    X(mlHeaderValueIsExpression,       Loader,       "@ML.HeaderValueIsExpression")                                    \
    /* A character that cannot stand in a text outside its strings and comments (a control */                          \
    /* character, a byte-order mark, a zero-width or other invisible character, a space other */                       \
    /* than the blank): at the character, naming it ("U+FEFF byte-order mark"). */                                     \
    X(mlCharacterNotAllowed,           Loader,       "@ML.CharacterNotAllowed")                                        \
    /* A number that begins with its point (.5E0): at the point, with the number as it is to be */                     \
    /* written (0.5E0). */                                                                                             \
    X(mlNumberStartsWithPoint,         Loader,       "@ML.NumberStartsWithPoint")                                      \
                                                                                                                       \
    /* Expression counting ("@CE.") */                                                                                 \
    X(ceNoTokensCountExpr,             Counting,     "@CE.NoTokensCountExpr")                                          \
    X(ceOutOfModel,                    Counting,     "@CE.OutOfModel")                                                 \
    X(ceRepeatOnlyInRepeatsGroup,      Counting,     "@CE.RepeatOnlyInRepeatsGroup")                                   \
    X(ceMainRefInMainModel,            Counting,     "@CE.MainRefInMainModel")                                         \
    X(ceNoTokensInExpr,                Counting,     "@CE.NoTokensInExpr")                                             \
    X(ceElseWoEnd,                     Counting,     "@CE.ElseWoEnd")                                                  \
    X(ceRepeatWrongPos,                Counting,     "@CE.RepeatWrongPos")                                             \
    X(ceEqStartWReservedKW,            Counting,     "@CE.EqStartWReservedKW")                                         \
    X(ceCaseAfterDefault,              Counting,     "@CE.CaseAfterDefault")                                           \
    X(ceDblDefaultInCase,              Counting,     "@CE.DblDefaultInCase")                                           \
                                                                                                                       \
    /* Solvers and builders ("@SC.") */                                                                                \
    X(scEmpryParamName,                Solving,      "@SC.EmpryParamName")                                             \
    X(scBadExpression,                 Solving,      "@SC.BadExpression")                                              \
    X(scWrongExprType,                 Solving,      "@SC.WrongExprType")                                              \
    X(scMissingColor,                  Solving,      "@SC.MissingColor")                                               \
    X(scUnexpectedToken,               Solving,      "@SC.UnexpectedToken")                                            \
    X(scMissingParenAfterFnName,       Solving,      "@SC.Missing(AfterFnName")                                        \
    X(scVarOutOfIndex,                 Solving,      "@SC.VarOutOfIndex")                                              \
    X(scUnkownSymbol,                  Solving,      "@SC.UnkownSymbol")                                               \
    X(scOperatorAfterEq,               Solving,      "@SC.OperatorAfter=")                                             \
    X(scDoubleEq,                      Solving,      "@SC.Double=")                                                    \
    X(scEqEndsWithEq,                  Solving,      "@SC.EqEndsWith=")                                                \
    X(scTwoConsOperands,               Solving,      "@SC.TwoConsOperands")                                            \
    X(scNestedConjNotAllowed,          Solving,      "@SC.NestedConjNotAllowed")                                       \
                                                                                                                       \
    /* Model builder: declarations and start values */                                                                 \
    X(scNoVarsDeclared,                Solving,      "@SC.NoVarsDeclared")                                             \
    X(scDuplicatedNames,               Solving,      "@SC.DuplicatedNames")                                            \
    X(scAssignWith0Tokens,             Solving,      "@SC.AssignWith0Tokens")                                          \
    X(scAssignWith2Tokens,             Solving,      "@SC.AssignWith2Tokens")                                          \
    X(scWrongType,                     Solving,      "@SC.WrongType")                                                  \
    X(scMisingEqInAssign,              Solving,      "@SC.Mising=InAssign")                                            \
    X(scInitValErr,                    Solving,      "@SC.InitValErr")                                                 \
                                                                                                                       \
    /* Model builder: measurement weights, warned of at the weight (the value is used as before): */                   \
    /* a negative number, which is used as written, and a name that names no symbol, for which */                      \
    /* the weight is 1. */                                                                                             \
    X(scNegativeWeight,                Solving,      "@SC.NegativeWeight")                                             \
    X(scWeightNotASymbol,              Solving,      "@SC.WeightNotASymbol")                                           \
    /* A weight on an equality constraint, which nothing reads: a warning at the weight. */                            \
    X(scWeightOnConstraint,            Solving,      "@SC.WeightOnConstraint")                                         \
    /* A weight on an equation of a group that reads none (NLEs, ODEs, TFs): a warning at it. */                       \
    X(scWeightOutsideWLSEs,            Solving,      "@SC.WeightOutsideWLSEs")                                         \
    /* Model builder: an attribute of an XML document's element that the element does not take */                      \
    /* and nothing reads, warned of at the element's line with the attribute and the element. */                       \
    X(scXmlAttribNotRead,              Solving,      "@SC.XmlAttribNotRead")                                           \
                                                                                                                       \
    /* Model builder: equations */                                                                                     \
    X(scCannotMakeExpressionTree,      Solving,      "@SC.CannotMakeExpressionTree")                                   \
    X(scUnexpectedExpressionType,      Solving,      "@SC.UnexpectedExpressionType")                                   \
    X(scSymbolicJacobian,              Solving,      "@SC.SymbolicJacobian")                                           \
    /* An equation (or a branch or case of one, an ODE's right side, a transfer function) */                           \
    /* whose top operation is a comparison: refused at the comparison. */                                              \
    X(scComparisonAsEquation,          Solving,      "@SC.ComparisonAsEquation")                                       \
    X(scCannotMakeIFExpression,        Solving,      "@SC.CannotMakeIFExpression")                                     \
    X(scIncompleteIFEq,                Solving,      "@SC.IncompleteIF")                                               \
    X(scIfInUnsupportedGroup,          Solving,      "@SC.IfInUnsupportedGroup")                                       \
    X(scCannotMakeExpression,          Solving,      "@SC.CannotMakeExpression")                                       \
    X(scIncompleteIfElse,              Solving,      "@SC.IncompleteIfElse")                                           \
    X(scSwitchWoCases,                 Solving,      "@SC.SwitchWoCases")                                              \
    X(scSwitchWoDef,                   Solving,      "@SC.SwitchWoDef")                                                \
    X(scCaseCondExpr,                  Solving,      "@SC.CaseCondExpr")                                               \
    X(scCaseExprErr,                   Solving,      "@SC.CaseExprErr")                                                \
    X(scCaseNeedsOneExpr,              Solving,      "@SC.CaseNeedsOneExpr")                                           \
    X(scStatementOutsideCase,          Solving,      "@SC.StatementOutsideCase")                                       \
                                                                                                                       \
    /* Model builder: statements and limits */                                                                         \
    X(scWrongAssignmentEq,             Solving,      "@SC.WrongAssignmentEq")                                          \
    X(scWrongIfCondition,              Solving,      "@SC.WrongIfCondition")                                           \
    /* An if or switch block inside more enclosing blocks than a model text may nest. */                               \
    X(scNestedTooDeep,                 Solving,      "@SC.NestedTooDeep")                                              \
    X(scWrongSignalInIf,               Solving,      "@SC.WrongSignalInIf")                                            \
    X(scEmptyIf,                       Solving,      "@SC.EmptyIf")                                                    \
    X(scIncompleteIf,                  Solving,      "@SC.IncompleteIf")                                               \
    X(scElseExpected,                  Solving,      "@SC.ElseExpected")                                               \
    X(scNoExprInElse,                  Solving,      "@SC.NoExprInElse")                                               \
    X(scWrongSignalInElse,             Solving,      "@SC.WrongSignalInElse")                                          \
    X(scElseMissingEnd,                Solving,      "@SC.ElseMissingEnd")                                             \
    X(scWrongCaseSignal,               Solving,      "@SC.WrongCaseSignal")                                            \
    X(scWrongAssignmentType,           Solving,      "@SC.WrongAssignmentType")                                        \
    X(scIncAssignmentEq,               Solving,      "@SC.IncAssignmentEq")                                            \
    X(scNoParentSolver,                Solving,      "@SC.NoParentSolver")                                             \
    X(scUnknownSymbol,                 Solving,      "@SC.UnknownSymbol")                                              \
    X(scMissingDotInAssignment,        Solving,      "@SC.MissingDotInAssignment")                                     \
    X(scNoImagRealPartInAssignment,    Solving,      "@SC.NoImagRealPartInAssignment")                                 \
    X(scErrorInLimits0,                Solving,      "@SC.ErrorInLimits0")                                             \
    X(scLinitsMustBeGrouped,           Solving,      "@SC.LinitsMustBeGrouped")                                        \
    X(scErrorInLimits1,                Solving,      "@SC.ErrorInLimits1")                                             \
    X(scLimitGroupEndMismatch,         Solving,      "@SC.LimitGroupEndMismatch")                                      \
    /* A bound of a limit function that is not a number, at the bound: a load refuses it, a */                         \
    /* solve or a time step that reads it fails. */                                                                    \
    X(scLimitBoundNaN,                 Solving,      "@SC.LimitBoundNaN")                                              \
                                                                                                                       \
    /* Model builder: plot statements */                                                                               \
    X(scWrongPlotToken,                Solving,      "@SC.WrongPlotToken")                                             \
    X(scWrongPlotTokenRKW,             Solving,      "@SC.WrongPlotTokenRKW")                                          \
    X(scWrongPlotXBounds,              Solving,      "@SC.WrongPlotXBounds")                                           \
    X(scWrongPlotYBounds,              Solving,      "@SC.WrongPlotYBounds")                                           \
    X(scEmptyPlot,                     Solving,      "@SC.EmptyPlot")                                                  \
    X(scPlotPremEnd,                   Solving,      "@SC.PlotPremEnd")                                                \
    X(scSecondCondInPlot,              Solving,      "@SC.SecondCondInPlot")                                           \
    X(scSecondXAxisInPlot,             Solving,      "@SC.SecondXAxisInPlot")                                          \
    X(scWrongPlotAttrib,               Solving,      "@SC.WrongPlotAttrib")                                            \
    X(scPlotNoYAxis,                   Solving,      "@SC.PlotNoYAxis")                                                \
    X(scPlotYAxisErr,                  Solving,      "@SC.PlotYAxisErr")                                               \
    X(scPlotHLineErr,                  Solving,      "@SC.PlotHLineErr")                                               \
    X(scPlotVLineErr,                  Solving,      "@SC.PlotVLineErr")                                               \
    X(scPlotHBandErr,                  Solving,      "@SC.PlotHBandErr")                                               \
    X(scPlotVBandErr,                  Solving,      "@SC.PlotVBandErr")                                               \
    X(scPlotCondErr,                   Solving,      "@SC.PlotCondErr")                                                \
    X(scPlotAxisErr,                   Solving,      "@SC.PlotAxisErr")                                                \
                                                                                                                       \
    /* Model builder ("@CS."): random generators and statistics */                                                     \
    X(csDistNoType,                    ModelBuilder, "@CS.DistNoType")                                                 \
    X(csUnknowntDistribution,          ModelBuilder, "@CS.UnknowntDistribution")                                       \
    X(csNoMinInUniformDist,            ModelBuilder, "@CS.NoMinInUniformDist")                                         \
    X(csNoMaxInUniformDist,            ModelBuilder, "@CS.NoMaxInUniformDist")                                         \
    X(csMinGtMaxInUniformDist,         ModelBuilder, "@CS.MinGtMaxInUniformDist")                                      \
    X(csIntRangeInUniformDist,         ModelBuilder, "@CS.IntRangeInUniformDist")                                      \
    X(csNoPimBernoulliDist,            ModelBuilder, "@CS.NoPimBernoulliDist")                                         \
    X(csPNotIn01InBernoulliDist,       ModelBuilder, "@CS.PNotIn01InBernoulliDist")                                    \
    X(csNoLamdaInPoissonDist,          ModelBuilder, "@CS.NoLamdaInPoissonDist")                                       \
    X(cs0LamdaInPoissonDist,           ModelBuilder, "@CS.0LamdaInPoissonDist")                                        \
    X(csLamdaRangeInPoissonDist,       ModelBuilder, "@CS.LamdaRangeInPoissonDist")                                    \
    X(csNoLamdaInExponDist,            ModelBuilder, "@CS.NoLamdaInExponDist")                                         \
    X(cs0LamdaInExponDist,             ModelBuilder, "@CS.0LamdaInExponDist")                                          \
    X(csNoAlphaInGammaDist,            ModelBuilder, "@CS.NoAlphaInGammaDist")                                         \
    X(cs0AlphaInGammaDist,             ModelBuilder, "@CS.0AlphaInGammaDist")                                          \
    X(csNoBetaInGammaDist,             ModelBuilder, "@CS.NoBetaInGammaDist")                                          \
    X(cs0BetaInGammaDist,              ModelBuilder, "@CS.0BetaInGammaDist")                                           \
    X(csNoMeanInGaussDist,             ModelBuilder, "@CS.NoMeanInGaussDist")                                          \
    X(csNoDevInGaussDist,              ModelBuilder, "@CS.NoDevInGaussDist")                                           \
    X(cs0DevInGaussDist,               ModelBuilder, "@CS.0DevInGaussDist")                                            \
    X(csNoMeanInLogGaussDist,          ModelBuilder, "@CS.NoMeanInLogGaussDist")                                       \
    X(csNoDevInLogGausDist,            ModelBuilder, "@CS.NoDevInLogGausDist")                                         \
    X(cs0UpperInLogGaussDist,          ModelBuilder, "@CS.0UpperInLogGaussDist")                                       \
    X(csNoKInChiSquaredDist,           ModelBuilder, "@CS.NoKInChiSquaredDist")                                        \
    X(cs0KInChiSquaredDist,            ModelBuilder, "@CS.0KInChiSquaredDist")                                         \
    X(csNoNInStudentDist,              ModelBuilder, "@CS.NoNInStudentDist")                                           \
    X(cs0NInStudentDist,               ModelBuilder, "@CS.0NInStudentDist")                                            \
    X(csNotFiniteInDist,               ModelBuilder, "@CS.NotFiniteInDist")                                            \
    X(csStatAssNotOK,                  ModelBuilder, "@CS.StatAssNotOK")                                               \
    X(csStatsToNotStatVar,             ModelBuilder, "@CS.StatsToNotStatVar")                                          \
    X(csEmptyStatAsssignment,          ModelBuilder, "@CS.EmptyStatAsssignment")                                       \
    X(csStatsCannotCreateExpr,         ModelBuilder, "@CS.StatsCannotCreateExpr")                                      \
    X(csStatsWronExpType,              ModelBuilder, "@CS.StatsWronExpType")                                           \
    X(csStatsCannotMakeExpressionTree, ModelBuilder, "@CS.StatsCannotMakeExpressionTree")                              \
    X(csStatsCannotMakePostfix,        ModelBuilder, "@CS.StatsCannotMakePostfix")                                     \
                                                                                                                       \
    /* Model builder: the tokenized road's entries, sections and sub-models */                                         \
    X(csVarsNeqEqs,                    ModelBuilder, "@CS.#Vars!=#Eqs")                                                \
    X(csNLEsError,                     ModelBuilder, "@CS.NLEsError")                                                  \
    X(csWLSEsError,                    ModelBuilder, "@CS.WLSEsError")                                                 \
    X(csWLSECError,                    ModelBuilder, "@CS.WLSECError")                                                 \
    X(scNoODEEqs,                      Solving,      "@SC.NoODEEqs")                                                   \
    X(scVarsNeqODEs,                   Solving,      "@SC.#Vars!=#ODEs")                                               \
    X(scDAEEqError,                    Solving,      "@SC.DAEEqError")                                                 \
    X(scWLSNoWLSEs,                    Solving,      "@SC.WLSNoWLSEs")                                                 \
    X(scWLSNotEnoughEQs,               Solving,      "@SC.WLSNotEnoughEQs")                                            \
    /* More equality constraints than variables, which no solve can meet: at the ECs group, */                         \
    /* with both counts. */                                                                                            \
    X(scWLSTooManyECs,                 Solving,      "@SC.WLSTooManyECs")                                              \
    X(scErrInReInit,                   Solving,      "@SC.ErrInReInit")                                                \
    X(scErrInPreProc,                  Solving,      "@SC.ErrInPreProc")                                               \
    X(scErrInIterPostProc,             Solving,      "@SC.ErrInIterPostProc")                                          \
    X(scErrInBasePostProc,             Solving,      "@SC.ErrInBasePostProc")                                          \
    X(scErrInPostProc,                 Solving,      "@SC.ErrInPostProc")                                              \
    X(scErrInLimits,                   Solving,      "@SC.ErrInLimits")                                                \
    X(scErrorInRepeat,                 Solving,      "@SC.ErrorInRepeat")                                              \
    X(scPrematureEnd,                  Solving,      "@SC.PrematureEnd")                                               \
    X(scCannotCreateSolver,            Solving,      "@SC.CannotCreateSolver")                                         \
    /* An equation group that the model's type does not hold (at its header), and one that the */                      \
    /* building solver does not read. */                                                                               \
    X(scGroupNotInModelType,           Solving,      "@SC.GroupNotInModelType")                                        \
    X(scGroupNotForSolver,             Solving,      "@SC.GroupNotForSolver")                                          \
                                                                                                                       \
    /* Model builder: ODE statements */                                                                                \
    X(scODEWrongFormat,                Solving,      "@SC.ODEWrongFormat")                                             \
    X(scODEExpectedVariable,           Solving,      "@SC.ODEExpectedVariable")                                        \
    X(scODEExpectedEqToken,            Solving,      "@SC.ODEExpected=Token")                                          \
    X(scODEExpectedDerivOrEq,          Solving,      "@SC.ODEExpected'or=")                                            \
    X(scDerivAndIntAvailable,          Solving,      "@SC.DerivAndIntAvailable")                                       \
    X(scNoDerivNoInt,                  Solving,      "@SC.NoDerivNoInt")                                               \
    X(scWrongODEExp,                   Solving,      "@SC.WrongODEExp")                                                \
    X(scODEMissInt,                    Solving,      "@SC.ODEMissInt")                                                 \
    X(scODEHasMultInts,                Solving,      "@SC.ODEHasMultInts")                                             \
    X(scODEWithDiffAndInt,             Solving,      "@SC.ODEWithDiffAndInt")                                          \
    X(scCannotCrODEExpTree,            Solving,      "@SC.CannotCrODEExpTree")                                         \
    X(scODEIntWrongOperators,          Solving,      "@SC.ODEIntWrongOperators")                                       \
    X(scODEEmptyInt,                   Solving,      "@SC.ODEEmptyInt")                                                \
    X(scODEIntWithSS,                  Solving,      "@SC.ODEIntWithSS")                                               \
                                                                                                                       \
    /* Model builder: DAE models and transfer functions */                                                             \
    X(scWrongDAEMethod,                Solving,      "@SC.WrongDAEMethod")                                             \
    X(scWrongDAEMethodSM,              Solving,      "@SC.WrongDAEMethodSM")                                           \
    /* A model of type ODE built by the DAE solver, which steps it by its integration method */                        \
    /* (the argument): a warning at the model line's type. */                                                          \
    X(scODEModelByDAEMethod,           Solving,      "@SC.ODEModelByDAEMethod")                                        \
    /* A model of type DAE built by the ODE solver, which steps its ODEs by its own method (the */                     \
    /* argument) and reads no DAE method: a warning at the model line's type. */                                       \
    X(scDAEModelByODEMethod,           Solving,      "@SC.DAEModelByODEMethod")                                        \
    X(scNoDAEorTFEqs,                  Solving,      "@SC.NoDAEorTFEqs")                                               \
    X(scDAEVarsNeqEqs,                 Solving,      "@SC.Vars!=#Eqs")                                                 \
    X(scODENotOK,                      Solving,      "@SC.ODENotOK")                                                   \
    X(scDAEEqsNeqVars,                 Solving,      "@SC.DAE#Eq!=#Vars")                                              \
    /* A name the build generates (stage variable, history parameter, transfer-function */                             \
    /* state or division variable) already names a symbol. */                                                          \
    X(scGeneratedNameTaken,            Solving,      "@SC.GeneratedNameTaken")                                         \
    X(scTFOutputTaken,                 Solving,      "@SC.TFOutputTaken")                                              \
    /* reading a TFs statement */                                                                                      \
    X(scTFsWrongFormat,                Solving,      "@SC.TFsWrongFormat")                                             \
    X(scTFsNoDiv1Operator,             Solving,      "@SC.TFsNoDiv1Operator")                                          \
    X(scTFsNoAssignOperator,           Solving,      "@SC.TFsNoAssignOperator")                                        \
    X(scTFsWrongTokens,                Solving,      "@SC.TFsWrongTokens")                                             \
    X(scTFsCannotMakeET,               Solving,      "@SC.TFsCannotMakeET")                                            \
    X(scTFBadFormat,                   Solving,      "@SC.TFBadFormat")                                                \
    X(scWrongYInTF,                    Solving,      "@SC.WrongYInTF")                                                 \
    X(scTFYNotVariable,                Solving,      "@SC.TFYNotVariable")                                             \
    X(scWrongUInTF,                    Solving,      "@SC.WrongUInTF")                                                 \
    X(scTFUNotVarNorParam,             Solving,      "@SC.TFUNotVarNorParam")                                          \
    /* expanding a transfer function */                                                                                \
    X(scTFTokListError,                Solving,      "@SCTFTokListError")                                              \
    X(scTFExprTreeErr,                 Solving,      "@SC.TFExprTreeErr")                                              \
    X(scTFPolyCoefficent,              Solving,      "@SC.TFPolyCoefficent")                                           \
    X(scTFDenomNoLapladeOperator,      Solving,      "@SC.TFDenomNoLapladeOperator")                                   \
    X(scTFNomNoLapladeOperator,        Solving,      "@SC.TFNomNoLapladeOperator")                                     \
    X(scTF2SSError,                    Solving,      "@SC.TF2SSError")                                                 \
    X(sc0Expansion,                    Solving,      "@SC.0Expansion")                                                 \
    X(scDAENLJack0Exp,                 Solving,      "@SC.DAENLJack0Exp")                                              \
    X(scDAEExpandError,                Solving,      "@SC.DAEExpandError")                                             \
    X(scDAENLDerivs,                   Solving,      "@SC.DAENLDerivs")                                                \
    X(scDAENLJack2,                    Solving,      "@SC.DAENLJack2")                                                 \
    X(scDAENLJack3,                    Solving,      "@SC.DAENLJack3")                                                 \
    /* expanding an ODE */                                                                                             \
    X(scDAEEqExp0Error,                Solving,      "@SC.DAEEqExp0Error")                                             \
    X(scDAEEqExp0DiffError,            Solving,      "@SC.DAEEqExp0DiffError")                                         \
    X(scDAEEqExpDiffError,             Solving,      "@SC.DAEEqExpDiffError")                                          \
                                                                                                                       \
    /* Solvers: building and the Newton-Raphson solve; each solve key has the twin a child */                          \
    /* model sends instead. */                                                                                         \
    X(scNLReadFail,                    Solving,      "@SC.NLReadFail")                                                 \
    X(scNLNvarsNeqNEQsl,               Solving,      "@SC.NLNvars!=NEQsl")                                             \
    X(scCannotSolveSubModel,           Solving,      "@SC.CannotSolveSubModel")                                        \
    X(scEmptyJacobian,                 Solving,      "@SC.EmptyJacobian")                                              \
    X(scEmptyJacSubModel,              Solving,      "@SC.EmptyJacSubModel")                                           \
    X(scErrFactorize,                  Solving,      "@SC.ErrFactorize")                                               \
    X(scErrFactorizeSub,               Solving,      "@SC.ErrFactorizeSub")                                            \
    X(scFactorizationError,            Solving,      "@SC.FactorizationError")                                         \
    X(scFactorErrorSubModel,           Solving,      "@SC.FactorErrorSubModel")                                        \
    X(scLUSolveError,                  Solving,      "@SC.LUSolveError")                                               \
    X(scLUSolveErrorSubModel,          Solving,      "@SC.LUSolveErrorSubModel")                                       \
    X(scMaxIterLimit,                  Solving,      "@SC.MaxIterLimit")                                               \
    X(scMaxIterLimitSubModel,          Solving,      "@SC.MaxIterLimitSubModel")                                       \
    X(scOscillation,                   Solving,      "@SC.Oscillation")                                                \
    /* Weighted least squares. */                                                                                      \
    X(scWLSReadFail,                   Solving,      "@SC.WLSReadFail")                                                \
    X(ceWLSEErrorSolve,                Solving,      "@CE.WLSEErrorSolve")                                             \
    /* An equality constraint that the constraints before it give (written twice, a sum of */                          \
    /* others), at its place: the estimate would not be unique. */                                                     \
    X(scWLSDependentConstraint,        Solving,      "@SC.WLSDependentConstraint")                                     \
    /* Time stepping: building, the step and the run. */                                                               \
    X(scODEReadModelError,             Solving,      "@SC.ODEReadModelError")                                          \
    X(scNoDeltaT,                      Solving,      "@SC.NoDeltaT")                                                   \
    X(scWrongDTForODE,                 Solving,      "@SC.WrongDTForODE")                                              \
    X(scErrorDAEInit,                  Solving,      "@SC.ErrorDAEInit")                                               \
    X(scNoDeltaTSpecified,             Solving,      "@SC.NoDeltaTSpecified")                                          \
    X(scZeroOrNegDeltaT,               Solving,      "@SC.ZeroOrNegDeltaT")                                            \
    X(scWrongDTForDAE,                 Solving,      "@SC.WrongDTForDAE")                                              \
    /* A reset to, or a step from, a time that is not a finite number: refused, nothing changes. */                    \
    X(scTimeNotFinite,                 Solving,      "@SC.TimeNotFinite")                                              \
    /* A step size that cannot move the time to a finite later one (infinite, or too small to */                       \
    /* change it): the reset or the step is refused, nothing changes. */                                               \
    X(scTimeCannotMove,                Solving,      "@SC.TimeCannotMove")                                             \
    /* A step after a reset that answered false: refused, nothing changes, until a reset */                            \
    /* succeeds. */                                                                                                    \
    X(scStepAfterRefusedReset,         Solving,      "@SC.StepAfterRefusedReset")                                      \
    X(scDAEFactorizationError,         Solving,      "@SC.DAEFactorizationError")                                      \
    /* A time step that failed, after the key of its reason where it has one: the time the */                          \
    /* step started from and the time it was to reach (t and t + dT). */                                               \
    X(scStepFailed,                    Solving,      "@SC.StepFailed")                                                 \
    /* The same for a step that reached the iteration limit or oscillated: a smaller step may */                       \
    /* pass. */                                                                                                        \
    X(scStepFailedSmallerDTMayPass,    Solving,      "@SC.StepFailedSmallerDTMayPass")                                 \
    /* A reset, or a run's repetition, that cannot make a transfer function's output equation */                       \
    /* hold: its first state has no weight there. A warning at the function; its states stay. */                       \
    X(scTFOutputCannotBeMet,           Solving,      "@SC.TFOutputCannotBeMet")                                        \
    /* Error-log texts of a build (section ReadModel). */                                                              \
    X(txtCannotReadData,               BuildLog,     "Cannot read the data..")                                         \
    X(txtMissingInitialValues,         BuildLog,     "Missing initial values..")                                       \
    X(txtODECannotReadData,            BuildLog,     "ODESolver cannot read the data..")                               \
    /* Error-log text of a failed initial problem (section RTSolution). */                                             \
    X(txtCannotSolveInitialProblem,    SolveLog,     "Cannot solve initial problem!")                                  \
    /* Error-log text of a limit function's bound that is not a number, with the bound's name. */                      \
    X(txtLimitBoundNaN,                SolveLog,     "Bound @ of a limit function is not a number!")                   \
                                                                                                                       \
    /* Expression tree ("@ET.") */                                                                                     \
    X(etEmptyExpression,               Tree,         "@ET.EmptyExpression")                                            \
    X(etFnParamOrParMM,                Tree,         "@ET.FnParamOr()MM")                                              \
    X(etOperatorWoOprnd,               Tree,         "@ET.OperatorWoOprnd")                                            \
    X(etLabelAfterOperand,             Tree,         "@ET.LabelAfterOperand")                                          \
    X(etConstAfterOperand,             Tree,         "@ET.ConstAfterOperand")                                          \
    X(etSAfterOprnd,                   Tree,         "@ET.sAfterOprnd")                                                \
    X(etOpenParAfterOperand,           Tree,         "@ET.(_AfterOperand")                                             \
    X(etFnAfterOperand,                Tree,         "@ET.FnAfterOperand")                                             \
    X(etOperAfterUnOp,                 Tree,         "@ET.OperAfterUnOp")                                              \
    X(etOperAfterOper,                 Tree,         "@ET.OperAfterOper")                                              \
    X(etUnexpUnaryOp,                  Tree,         "@ET.UnexpUnaryOp")                                               \
    X(etUnexpRn,                       Tree,         "@ET.UnexpRn")                                                    \
    X(etCloseParAfterOper,             Tree,         "@ET.)_AfterOper")                                                \
    X(etFnNeedsClosePar,               Tree,         "@ET.FnNeeds_)")                                                  \
    X(etCommaNeedsOperator,            Tree,         "@ET.,NeedsOperator")                                             \
    X(etCommaOutsideFn,                Tree,         "@ET.,OutsideFn")                                                 \
    X(etParMismatch,                   Tree,         "@ET.()_Mismatch")                                                \
    X(etFnParamMising,                 Tree,         "@ET.FnParamMising")                                              \
    X(etFnParamNumCommas,              Tree,         "@ET.FnParam#Commas")                                             \
    X(etFnParam2Err,                   Tree,         "@ET.FnParam2Err")                                                \
    X(etMFnPremEnd,                    Tree,         "@ET.MFnPremEnd")                                                 \
    X(etMFnExpOprnd,                   Tree,         "@ET.MFnExpOprnd")                                                \
    X(etMFnNoVar2,                     Tree,         "@ET.MFnNoVar2")                                                  \
    X(etMFnNoVar3,                     Tree,         "@ET.MFnNoVar3")                                                  \
    X(etExpPremEnd,                    Tree,         "@ET.ExpPremEnd")                                                 \
    X(etExpCommaInMFn,                 Tree,         "@ET.Exp,InMFn")                                                  \
    X(etExpPremEndFn,                  Tree,         "@ET.ExpPremEndFn")                                               \
    X(etExpectedClosePar,              Tree,         "@ET.Expected_)")                                                 \
    X(etFnNotPrpFormatted,             Tree,         "@ET.FnNotPrpFormatted")                                          \
    X(etFnNeedsOpenPar,                Tree,         "@ET.FnNeeds_(")                                                  \
    X(etFnNotPrpFmt,                   Tree,         "@ET.FnNotPrpFmt")                                                \
    X(etLimitFnFormatNotOk,            Tree,         "@ET.LimitFnFormatNotOk")                                         \
    X(etLimiFnWoOpenPar,               Tree,         "@ET.LimiFnWo_(")                                                 \
    X(etLimitFnNeedsClosePar,          Tree,         "@ET.LimitFnNeeds_)")                                             \
    /* lim whose bounds are both numbers, the lower above the upper: at the lower bound. */                          \
    X(etLimitLowerAboveUpper,          Tree,         "@ET.LimitLowerAboveUpper")                                       \
    X(etUnexpTokenID,                  Tree,         "@ET.UnexpTokenID")                                               \
    X(etFnNotSupported,                Tree,         "@ET.FnNotSupported")                                             \
    /* Deeper than the stack machine can run, or calls nested too deep in arguments built apart. */                    \
    X(etExprTooDeep,                   Tree,         "@ET.ExprTooDeep")                                                \
    /* A derivative that would take more nodes than its equation's limit. */                                           \
    X(etDerivTooLarge,                 Tree,         "@ET.DerivTooLarge")                                              \
    X(etSymbolOutOfIndex,              Tree,         "@ET.SymbolOutOfIndex")                                           \
    X(etCantDiff,                      Tree,         "@ET.CantDiff")                                                   \
    X(etThenCantDiff,                  Tree,         "@ET.ThenCantDiff")                                               \
    X(etElseCantDiff,                  Tree,         "@ET.ElseCantDiff")                                               \
    X(etZeroThenExps,                  Tree,         "@ET.ZeroThenExps")                                               \
    X(etZeroElseExps,                  Tree,         "@ET.ZeroElseExps")                                               \
    X(etCaseNoDiffVars,                Tree,         "@ET.CaseNoDiffVars")                                             \
    X(etCaseDiffError,                 Tree,         "@ET.CaseDiffError")                                              \
    X(etElseDiffExp,                   Tree,         "@ET.ElseDiffExp")                                                \
    X(etErrDifEqua,                    Tree,         "@ET.ErrDifEqua")                                                 \
    X(etErrDiffSwitch,                 Tree,         "@ET.ErrDiffSwitch")                                              \
    X(etErrDifIfThen,                  Tree,         "@ET.ErrDifIfThen")                                               \
    X(etErrInitValueExp,               Tree,         "@ET.ErrInitValueExp")                                            \
    /* transfer functions */                                                                                           \
    X(etTFBadFormatL,                  Tree,         "@ET.TFBadFormatL")                                               \
    X(etTFBadFormatR,                  Tree,         "@ET.TFBadFormatR")                                               \
    X(etTFNomBadFormat,                Tree,         "@ET.TFNomBadFormat")                                             \
    X(etTFDenomBadFormat,              Tree,         "@ET.TFDenomBadFormat")                                           \
    X(etTFNoLaplace,                   Tree,         "@ET.TFNoLaplace")                                                \
    X(etTFBadFormat,                   Tree,         "@ET.TFBadFormat")                                                \
                                                                                                                       \
    /* Error-log texts of the expression tree: a derivative that cannot be made, with the */                           \
    /* function's or the operator's name. */                                                                           \
    X(txtFunctionNotDifferentiable,    TreeLog,      "Function @ cannot be differentiated and thus cannot be used as " \
                                                     "part of NLEqs!")                                                 \
    X(txtOperatorNotDifferentiable,    TreeLog,      "Differentiation is not defined for operator '@'")                \
                                                                                                                       \
    /* Error-log texts of a build on either road: where the entry before stands (the item's */                         \
    /* word and number, with its group), and a DAE row that cannot be discretized, appended */                         \
    /* to its place. */                                                                                                \
    X(txtItemPlace,                    BuildLog,     "@#: @")                                                          \
    X(txtGroupItemPlace,               BuildLog,     "Group#: @; @#: @")                                               \
    X(txtCannotDiscretize,             BuildLog,     " The equation of @ cannot be discretized.")                      \
                                                                                                                       \
    /* Error-log texts of an equation group that its model's type or its solver does not read */                       \
    /* (section ReadModel): the group, its line and column, and the solver or the type. */                             \
    X(txtGroupNotForSolver,            BuildLog,     "Group @ (line @, column @) is not read by the @ solver")         \
    X(txtGroupNotInModelType,          BuildLog,     "Group @ (line @, column @) does not fit the model's type @")     \
                                                                                                                       \
    /* Error-log texts of the XML road: a document the parser refuses (the failure, then the */                        \
    /* parser's own message, with its line where it has one). */                                                       \
    X(txtCannotParseXmlData,           XmlLog,       "Cannot parse xml input data")                                    \
    X(txtCannotParseFile,              XmlLog,       "Cannot parse the file")                                          \
    X(txtCannotParseFileExclaimed,     XmlLog,       "Cannot parse the file!")                                         \
    X(txtCannotParseXmlFile,           XmlLog,       "Cannot parse the xml file")                                      \
    X(txtXmlLineMessage,               XmlLog,       "Line no=@: @")                                                   \
    X(txtXmlParserMessage,             XmlLog,       "@")                                                              \
                                                                                                                       \
    /* Error-log texts of the XML road: the Model element, its sections and equation counts. */                        \
    X(txtUndefinedModelType,           XmlLog,       "Undefined model type!")                                          \
    X(txtModelTypeIsNot,               XmlLog,       "Model type is not @")                                            \
    X(txtDomainNotSpecified,           XmlLog,       "Numeric domain is not specified!")                               \
    X(txtTypeNotComplex,               XmlLog,       "Numeric type is not 'cmplx'")                                    \
    X(txtTypeNotReal,                  XmlLog,       "Numeric type is not 'real'")                                     \
    X(txtEpsNotPositive,               XmlLog,       "Model attribute eps is not a positive number: @")                \
    X(txtSectionNotRead,               XmlLog,       "Section @ is not read in a model of type @!")                    \
    X(txtSectionTwice,                 XmlLog,       "Section @ is given twice in the model!")                         \
    X(txtMissingNLEqs,                 XmlLog,       "Missing NLEqs node!")                                            \
    X(txtMissingNLEq,                  XmlLog,       "Missing Eq node in NLEqs!")                                      \
    X(txtVarsNeqEqs,                   XmlLog,       "Detected @ variables and @ equations!")                          \
    X(txtMissingMeasEqs,               XmlLog,       "MeasEqs node is not specified! Missing MeasEqs tag!")            \
    X(txtNoMeasurements,               XmlLog,       "No measurement equations")                                       \
    X(txtTooFewMeasurements,           XmlLog,       "Number of equations < number of variables")                      \
    X(txtUnknownsNeqEquations,         XmlLog,       "Number of unknows and number of equations do not match")         \
                                                                                                                       \
    /* Error-log texts of the XML road: a measurement's weight, warned of with its key at the */                       \
    /* end of the entry. */                                                                                            \
    X(txtNegativeWeight,               XmlLog,       "Negative weight: @")                                             \
    X(txtWeightNotASymbol,             XmlLog,       "Weight is neither a number nor a symbol, 1 is used: @")          \
    /* The same for an attribute that its element does not take: the attribute, the element. */                        \
    X(txtAttribNotRead,                XmlLog,       "Attribute @ of @ is not read")                                   \
                                                                                                                       \
    /* Error-log texts of the XML road: declarations of variables and parameters. */                                   \
    X(txtMissingVars,                  XmlLog,       "Missing declation of variables!")                                \
    X(txtNoVariableDeclared,           XmlLog,       "There is no any variable declared!")                             \
    X(txtEmptyName,                    XmlLog,       "Empty name")                                                     \
    X(txtParamDeclaredTwice,           XmlLog,       "Param declared twice: @")                                        \
    X(txtEmptyVariableName,            XmlLog,       "Empty variable name!")                                           \
    X(txtVariableDeclaredTwice,        XmlLog,       "Variable declared twice: @")                                     \
    X(txtVariableNameTooLong,          XmlLog,       "Variable name is too long! Maximum allowed variable name "       \
                                                     "length is @ chars! Var name=@")                                  \
    X(txtTimeParameterName,            XmlLog,       "Variable name @ is reserved for the time parameters!")           \
    X(txtGeneratedNameDeclared,        XmlLog,       "Generated symbol name @ is already declared!")                   \
    X(txtParameterDeclaredTwice,       XmlLog,       "Parameter declared twice: @")                                    \
    X(txtEmptyParameterName,           XmlLog,       "Empty parameter name!")                                          \
    X(txtParameterNameMalformed,       XmlLog,       "Parameter name is not formatted properly! Par name=@")           \
    X(txtParameterNameTooLong,         XmlLog,       "Parameter name is too long! Maximum allowed parameter name "     \
                                                     "length is @ chars! Par name=@")                                  \
    X(txtDTNotANumber,                 XmlLog,       "Attribute dT of Params is not a number: @")                      \
    X(txtNameCharacterNotAllowed,      XmlLog,       "Character not allowed in name @: @")                             \
    X(txtVariableGroup,                XmlLog,       "Only a parameter can be a group: Var name=@")                    \
                                                                                                                       \
    /* Error-log texts of the XML road: start values. */                                                               \
    X(txtStartValueError,              XmlLog,       "Error in initial value expression: @")                           \
    X(txtStartValueNoExpression,       XmlLog,       "Cannot make expression for initial value: @")                    \
    X(txtStartValueWrong,              XmlLog,       "Something wrong with initial value expression: @")               \
                                                                                                                       \
    /* Error-log texts of the XML road: expressions and equations. */                                                  \
    X(txtEquationSyntax,               XmlLog,       "Syntax error in equation: @")                                    \
    X(txtNoExpressionFor,              XmlLog,       "Cannot make expression for: @")                                  \
    X(txtEquationPartSyntax,           XmlLog,       "Syntax error in equation part: @")                               \
    X(txtNoExpressionForPart,          XmlLog,       "Cannot make expression for equation part: @")                    \
    X(txtExpressionError,              XmlLog,       "Error in expression: @")                                         \
    X(txtNoExpressionForEq,            XmlLog,       "Cannot make expression for eq: @")                               \
    X(txtCannotParseEquation,          XmlLog,       "Cannot parse equation: @")                                       \
    X(txtCannotParseConditional,       XmlLog,       "Cannot parse if-then-else equation with condition: @")           \
    X(txtEquationWithoutFxOrCond,      XmlLog,       "Equation is neither condition (missing cond) nor normal "        \
                                                     "(missing fx)")                                                   \
    X(txtFxBesideCond,                 XmlLog,       "Equation has both fx and cond, fx=@ cond=@")                     \
    X(txtNoJacobianForEquation,        XmlLog,       "Cannot create Jacobian entry for equation: @")                   \
    X(txtNoJacobianForConditional,     XmlLog,       "Cannot create Jacobian entry for if-then-else equation with "    \
                                                     "condition: @")                                                   \
                                                                                                                       \
    /* Error-log texts of the XML road: conditional equations and assignments (the depth */                            \
    /* allowed and the condition, where they are nested too deep). */                                                  \
    X(txtConditionsTooDeep,            XmlLog,       "Conditions nested deeper than @ levels: @")                      \
    X(txtMissingThenStatement,         XmlLog,       "Missing Then statement in conditional equation!")                \
    X(txtMissingElseStatement,         XmlLog,       "Missing Else statement in conditional equation!")                \
    X(txtConditionSyntax,              XmlLog,       "Syntax error in conditition statement: @")                       \
    X(txtThenSyntax,                   XmlLog,       "Syntax error in Then statement:@")                               \
    X(txtElseSyntax,                   XmlLog,       "Syntax error in Else statement:@")                               \
    X(txtFeedAsBranch,                 XmlLog,       "A statistics feed cannot be a branch of a condition: @")         \
    X(txtUnknownSymbolAssigned,        XmlLog,       "Unknown variable or parameter=@")                                \
    X(txtMissingThenEquation,          XmlLog,       "Missing Then Equation for condition!")                           \
    X(txtMissingElseEquation,          XmlLog,       "Missing Else Equation for condition!")                           \
    X(txtBranchNeedsFx,                XmlLog,       "A conditional assignment's branch needs its own fx: @")          \
                                                                                                                       \
    /* Error-log texts of the XML road: assignments of the processing sections and their */                            \
    /* statistics feeds. */                                                                                            \
    X(txtUnknownComplexPart,           XmlLog,       "Unknown complex assignmet part @ (can be real or imag) in @")    \
    X(txtMissingAssignmentSign,        XmlLog,       "Missing missing '=' for numeric assignment eq or '<<' for "      \
                                                     "stats assignment equation. Eq:@")                                \
    X(txtStatsAssignmentUnparsed,      XmlLog,       "Canot parse stats assignment to stats object name=")             \
    X(txtVariableNotDeclared,          XmlLog,       "Variable was not declared:@")                                    \
    X(txtAssignmentPartError,          XmlLog,       "Error in assignment part: @")                                    \
    X(txtAssignmentPartNoExpression,   XmlLog,       "Cannot make expression for assignment part: @")                  \
    X(txtAssignmentWithoutFxOrCond,    XmlLog,       "Empty Equation (missing fx and cond)! Assignment equation "      \
                                                     "requires either fx or cond attribute!")                          \
    X(txtStatsObjectNotFound,          XmlLog,       "Cannot find stats object with name=@")                           \
    X(txtStatsPartBadlyFormatted,      XmlLog,       "Badly formatted stats assignement part '@'")                     \
    X(txtStatsPartError,               XmlLog,       "Error in Stats assignment part: @")                              \
    X(txtStatsPartNoExpression,        XmlLog,       "Cannot make expression for stats assignment part: @")            \
    X(txtStatsPartNoEvaluator,         XmlLog,       "Cannot create evaluator for stats assignment part: @")           \
                                                                                                                       \
    /* Error-log texts of the XML road: limits. A wrong signal of an Else branch is reported */                        \
    /* with the Then text and without the signal, as it always was. */                                                 \
    X(txtLimitsNotGrouped,             XmlLog,       "Limits have to be grouped! Missing Group node in Limits "        \
                                                     "section!")                                                       \
    X(txtMissingThenInCondition,       XmlLog,       "Missing Then in condition eq: @")                                \
    X(txtNoConditionEvaluator,         XmlLog,       "Cannot create evaluator for condition eq: @")                    \
    X(txtWrongThenSignal,              XmlLog,       "Wrong signal for Then equations for condition: @. Signal=@")     \
    X(txtWrongElseSignal,              XmlLog,       "Wrong signal for Then equations for condition: @. Signal=")      \
    X(txtThenFxAndEq,                  XmlLog,       "If-then equation for condition: @ has specified fx in Then and " \
                                                     "Eq as child of Then!!")                                          \
    X(txtElseFxAndEq,                  XmlLog,       "If-then equation for condition: @ has specified fx in Else and " \
                                                     "Eq as child of Else!!")                                          \
    X(txtMissingThenEquations,         XmlLog,       "Missing Then equations for condition: @")                        \
    X(txtMissingElseEquations,         XmlLog,       "Missing Else equations for condition: @")                        \
    X(txtLimitWithoutFx,               XmlLog,       "Empty Equation (fx) in assignment part")                         \
    X(txtFeedAsLimit,                  XmlLog,       "A statistics feed cannot be a limit: @")                         \
    X(txtAssignedNameUndeclared,       XmlLog,       "Assignment parameter name wasn't declared:@, fx=@")              \
    X(txtNoAssignmentEvaluator,        XmlLog,       "Cannot init assignment evaluator for fx=@")                      \
                                                                                                                       \
    /* Error-log texts of the XML road: random generators (the attribute, the type and the */                          \
    /* name of an invalid value). */                                                                                   \
    X(txtGeneratorWithoutName,         XmlLog,       "Missing name in RndGen entry!")                                  \
    X(txtGeneratorTwice,               XmlLog,       "RndGen entry with name=@ defined twice. First position=@!")      \
    X(txtGeneratorWithoutType,         XmlLog,       "Missing type in RndGen entry!")                                  \
    X(txtGeneratorUnknownType,         XmlLog,       "Unnown type=@ in RndGen with name=@!")                           \
    X(txtGeneratorValueInvalid,        XmlLog,       "Invalid @ value in @ RndGen entry with name=@!")                 \
    X(txtUniformRealNoMin,             XmlLog,       "Missing min value in Uniform real RndGen entry with name=@!")    \
    X(txtUniformRealNoMax,             XmlLog,       "Missing max value in Uniform real RndGen entry with name=@!")    \
    X(txtUniformIntNoMin,              XmlLog,       "Missing min value in Uniform int RndGen entry with name=@!")     \
    X(txtUniformIntNoMax,              XmlLog,       "Missing max value in Uniform int RndGen entry with name=@!")     \
    X(txtGaussNoMean,                  XmlLog,       "Missing mean value in Gauss RndGen entry with name=@!")          \
    X(txtLogGaussNoMean,               XmlLog,       "Missing mean value in LogGauss RndGen entry with name=@!")       \
    X(txtGaussNoDev,                   XmlLog,       "Missing dev value in Gauss RndGen entry with name=@!")           \
    X(txtLogGaussNoDev,                XmlLog,       "Missing dev value in Gauss LogGauss entry with name=@!")         \
    X(txtBernoulliNoProbability,       XmlLog,       "Missing probTrue value in Bernoulli RndGen entry with name=@!")  \
    X(txtPoissonNoLambda,              XmlLog,       "Missing lambda value in Poisson RndGen entry with name=@!")      \
    X(txtExponentialNoLambda,          XmlLog,       "Missing lambda value in Exponential RndGen entry with name=@!")  \
    X(txtGammaNoAlpha,                 XmlLog,       "Missing alpha value in Gamma RndGen entry with name=@!")         \
    X(txtGammaNoBeta,                  XmlLog,       "Missing beta value in Gamma RndGen entry with name=@!")          \
    X(txtChiSquaredNoK,                XmlLog,       "Missing k value in ChiSquared RndGen entry with name=@!")        \
    X(txtStudentNoN,                   XmlLog,       "Missing n value in Student RndGen entry with name=@!")           \
                                                                                                                       \
    /* Error-log texts of the XML road: statistics. */                                                                 \
    X(txtStatsWithoutName,             XmlLog,       "Stats needs attribute name or names!")                           \
    X(txtStatsUnexpected,              XmlLog,       "Stats unexpected error!")                                        \
    X(txtStatsNameTwice,               XmlLog,       "Stats name @ entered two times! Second time on pos @!")          \
                                                                                                                       \
    /* Error-log texts of the XML road: ODE equations and the states of a DAE model. */                                \
    X(txtODEWithoutFx,                 XmlLog,       "Missing fx in ODE equation!")                                    \
    X(txtODEWithoutSign,               XmlLog,       "Missing equation sign in ODE equation: @")                       \
    X(txtODEWithoutState,              XmlLog,       "Missing state variable name in ODE equation: @")                 \
    X(txtODEStateNameTooLong,          XmlLog,       "Variable name in ODE equation too long. Eq=@")                   \
    X(txtUndeclaredStateVariable,      XmlLog,       "Undeclared state variable:@, found in ODE equation:@")           \
    X(txtStateVariableIsParameter,     XmlLog,       "State variable cannot be declared as a parameter! Variable "     \
                                                     "name=@ in ODEeq=@")                                              \
    X(txtODERightSideEmpty,            XmlLog,       "Right hand side of ODE equation @ is empty")                     \
    X(txtODESomethingWrong,            XmlLog,       "Someting wrong in equation: @")                                  \
    X(txtODEWithoutDerivative,         XmlLog,       "Missing ' or 'int' in ODE equation:@")                           \
    X(txtODEIntegralsTwice,            XmlLog,       "More than one 'int' specified in ODE equation:@")                \
    X(txtODEIntegralAndDerivative,     XmlLog,       "Cannot combine integrate with differentiate in a single ODE. "   \
                                                     "Error in ODE eq:@")                                              \
    X(txtODEIntegralFactor,            XmlLog,       "The integration (int) function can only be multiplied or "       \
                                                     "divided by time-invariant variables. Error in eq:@")             \
    X(txtODEIntegralEmpty,             XmlLog,       "Empty integration function in ODE equation:@")                   \
    X(txtODEOutsideIntegral,           XmlLog,       "Detected int (integrate) with time or state variables outside "  \
                                                     "of 'int' function in ODE equation:@")                            \
    X(txtStateVariableUsed,            XmlLog,       "State variable already used!")                                   \
    X(txtDAENeedsODEOrTF,              XmlLog,       "DAE Solver requires either one ODE or TF!")                      \
    X(txtNoODEOrTFInDAE,               XmlLog,       "Missing both ODE and TF equaitons in DAE model!")                \
    X(txtNoJacobianForODE,             XmlLog,       "Cannot create Jacobian entry for ODE equation: @")               \
                                                                                                                       \
    /* Error-log texts of the XML road: transfer functions (the output, the input, the */                              \
    /* function and, where it is known, the position of the fault). */                                                 \
    X(txtTFWithoutFx,                  XmlLog,       "Missing fx in TF Equation!")                                     \
    X(txtTFWithoutEqualSign,           XmlLog,       "Missing equaity sign '=' in fx part of TF Equation! TF must be " \
                                                     "in form y/=f(s)")                                                \
    X(txtTFWithoutDivision,            XmlLog,       "Missing division sign '/' in fx part of TF Equation! TF must "   \
                                                     "be in form y/=f(s)")                                             \
    X(txtTFLeftWithoutDivision,        XmlLog,       "Missing division sign '/' in left part of TF Equation! TF must " \
                                                     "be in form y/=f(s)")                                             \
    X(txtTFOutputTwice,                XmlLog,       "TF output '@' is the output of another TF already!")             \
    X(txtTFExpressionWrong,            XmlLog,       "Something wrong with TF expression: @")                          \
    X(txtTFNoExpression,               XmlLog,       "Cannot make expression for Transfer Function: @")                \
    X(txtTFBadlyFormatted,             XmlLog,       "Badly formatted transfer function: @")                           \
    X(txtTFOutputUndeclared,           XmlLog,       "TF output '@' was not declared! It must be declared as a "       \
                                                     "variable!")                                                      \
    X(txtTFOutputIsParameter,          XmlLog,       "TF output '@' was declared as a parameter! It must be declared " \
                                                     "as a variable!")                                                 \
    X(txtTFOutputIsState,              XmlLog,       "TF output '@' is the state variable of an ODE! It cannot be a "  \
                                                     "TF output too!")                                                 \
    X(txtTFInputUndeclared,            XmlLog,       "TF input '@' was not declared! It must be declared as a "        \
                                                     "variable!")                                                      \
    X(txtTFNotFormatted,               XmlLog,       "TF with output=@, input=@, and tf=@ is not formatted properly!") \
    X(txtTFDenominatorNotFormatted,    XmlLog,       "TF with output=@, input=@, and tf=@ is not formatted properly! " \
                                                     "Problem is in denominator pos @!")                               \
    X(txtTFNumeratorNotFormatted,      XmlLog,       "TF with output=@, input=@, and tf=@ is not formatted properly! " \
                                                     "Problem is in noninator pos @!")                                 \
    X(txtTFNoStateSpace,               XmlLog,       "Cannot create state space model for TF with output=@, input=@, " \
                                                     "and tf=@!")                                                      \
    X(txtTFNoEquations,                XmlLog,       "Cannot create equations for TF with output=@, input=@, and "     \
                                                     "tf=@!")                                                          \
                                                                                                                       \
    /* Error-log texts of the XML road: child models (their type and name). */                                         \
    X(txtChildWithoutName,             XmlLog,       "Init (child) model without name")                                \
    X(txtChildWithoutType,             XmlLog,       "Missing type for init (child) model with name= '@'")             \
    X(txtChildWithoutDomain,           XmlLog,       "Missing domain for init (child) model with type='@' and name= "  \
                                                     "'@'")                                                            \
    X(txtChildNoSolver,                XmlLog,       "Cannot create solver of type='@' for model name= '@'")           \
    X(txtChildNotInitialized,          XmlLog,       "Cannot initialize child solver of type='@' for model name= '@'") \
                                                                                                                       \
    /* Model library ("SC.", "MS."): keys of the value and name operations, of loading and */                          \
    /* solving. */                                                                                                     \
    X(symbNames,                       Library,      "SC.SymbNames")                                                   \
    X(paramValues,                     Library,      "SC.ParamValues")                                                 \
    X(symbValues,                      Library,      "SC.SymbValues")                                                  \
    X(wrongParamIndex,                 Library,      "SC.WrongParamIndex")                                             \
    X(tooFewVarValues,                 Library,      "SC.TooFewVarValues")                                             \
    X(tooFewParamValues,               Library,      "SC.TooFewParamValues")                                           \
    X(undefinedModelType,              Library,      "MS.UndefindeModelType")                                          \
    X(modelNotLoaded,                  Library,      "MS.ModelNotLoaded")                                              \
                                                                                                                       \
    /* Model library: texts of the solver configuration. A header's maxIter below 2: the */                            \
    /* solver keeps the model line's maxIter where that is a number of at least 1, else the */                         \
    /* factory's limit. A header's dTime not above 0: a */                                                             \
    /* static model's solver does not step; a dynamic model's steps with the step its solver */                        \
    /* holds after the build (the "@"), or, holding none, refuses to reset until the host sets */                      \
    /* one. */                                                                                                         \
    X(maxIterNotInHeader,              LibraryText,  "Maxiter model attrib not specified in header! Using default "    \
                                                     "value for maxIter!")                                             \
    X(maxIterNotInteger,               LibraryText,  "Maxiter model attrib not specified as integer! Using default "   \
                                                     "value for maxIter!")                                             \
    X(maxIterTooSmall,                 LibraryText,  "Too small value for maxIter! Using default value for maxIter!")  \
    X(maxIterTooSmallModelLine,        LibraryText,  "Too small value for maxIter! Using the model line's maxIter!")   \
    X(dTimeTooSmall,                   LibraryText,  "Too small value for dTime! Using the solver's own time step!")   \
    X(dTimeTooSmallOwnStep,            LibraryText,  "Too small value for dTime! Using the time step @!")              \
    X(dTimeTooSmallNoStep,             LibraryText,  "Too small value for dTime! The model has no time step: reset "   \
                                                     "refuses until setStepSize gives one!")                           \
    X(complexInRealSolver,             LibraryText,  "Cannot use complex domain model with real domain solver!")       \
    X(cannotInitSolver,                LibraryText,  "Cannot init the solver!")
// clang-format on

#define EQNKIT_MESSAGE_CONSTANT(name, road, text) inline constexpr const char* name = text;
EQNKIT_MESSAGES(EQNKIT_MESSAGE_CONSTANT)
#undef EQNKIT_MESSAGE_CONSTANT
} // namespace sc::msg

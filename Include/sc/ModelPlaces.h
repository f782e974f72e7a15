// Where the parts of a tokenized model stand in its text (a statement, a token, an attribute's
// value, a model line, a group, a header setting): the one rule that places every report.
#pragma once

#include <sc/ModelEnums.h>
#include <sc/TokenRecords.h>
#include <sc/TokenizedModel.h>
#include <td/Types.h>

namespace sc
{
// The statement at it: its line and the column of its first token (column 1 for a line
// without tokens); past the group's end, the group's last line.
inline TextPlace placeOf(const TokenizedModel::iterator& it)
{
    td::UINT4 current = it.current;
    if (it.atEnd())
    {
        if (current == 0)
            return {};
        --current;
    }
    const _tl& l = (*it.pLines)[current];
    return {l.line, l.nExpr > 0 ? (*it.pExprTokens)[l.firstExpr].column : 1u};
}

// Token i of the statement at it.
inline TextPlace tokenPlace(const TokenizedModel::iterator& it, td::UINT4 i)
{
    return {it.line().line, it.exprToken(i).column};
}

// The value of the statement's attribute id; unset (line 0) where the statement has none.
inline TextPlace attribPlace(const TokenizedModel::iterator& it, AttribID id)
{
    const _TokV* pValue = it.attrib(id);
    return pValue ? TextPlace{it.line().line, pValue->column} : TextPlace{};
}

// The group of a level's model line: Model for the main model, SubModel for the sub-model.
constexpr Group modelGroup(ModelLevel level) { return level == ModelLevel::Main ? Group::Model : Group::SubModel; }

// The level's model line.
inline TokenizedModel::iterator modelLine(const TokenizedModel& model, ModelLevel level)
{
    return model.getGroup(modelGroup(level), level);
}

inline TextPlace modelPlace(const TokenizedModel& model, ModelLevel level)
{
    return model.getGroupPlace(modelGroup(level), level);
}

// The model line's value of an attribute; the model line itself where it has none.
inline TextPlace modelAttribPlace(const TokenizedModel& model, AttribID id, ModelLevel level)
{
    const TextPlace value = attribPlace(modelLine(model, level), id);
    return value.isSet() ? value : modelPlace(model, level);
}

// The group's own line; the model line where the level has no such group.
inline TextPlace groupPlace(const TokenizedModel& model, Group group, ModelLevel level)
{
    const TextPlace at = model.getGroupPlace(group, level);
    return at.isSet() ? at : modelPlace(model, level);
}

// Where the header wrote a setting; the header's line, or the main model's line, where it
// names none.
inline TextPlace settingPlace(const TokenizedModel& model, HeaderParam p)
{
    const TextPlace value = model.getHeaderValuePlace(p);
    if (value.isSet())
        return value;
    const TextPlace header = model.getHeaderPlace();
    return header.isSet() ? header : modelPlace(model, ModelLevel::Main);
}
} // namespace sc

/*
 * Turns a kind into its name through a switch generated from the kind table, with an empty string
 * for Count or a value outside the table.
 */
#include "game/world/VariableKinds.h"

const char* GetVariableKindName(VariableKind kind)
{
    switch (kind)
    {
#define TAMBER_KIND_NAME(Stem, Type, Name, Declarable)                                         \
    case VariableKind::Stem:                                                                   \
        return Name;
        TAMBER_VARIABLE_KINDS(TAMBER_KIND_NAME)
#undef TAMBER_KIND_NAME
    default:
        return "";
    }
}

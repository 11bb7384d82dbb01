/*
 * Keeps the list that pairs animation numbers with names and answers questions about a number from
 * fixed ranges. The name table is shared by the whole process and starts empty: _Initialize sizes
 * and fills it, GetName and GetCount read it, and Clear empties it again. SetUpTables fills it
 * before the animation property tables are built, because those make their variable names out of
 * these names. The classification functions and the choices by training level need no table.
 */
#include "game/ai/AnimCodes.h"
#include "game/ai/AnimTables.h"

#include <cstddef>
#include <vector>

namespace
{
struct NamedCode
{
    int32_t code;
    const char* name;
};

// Codes must stay below kTableSize, because the fill indexes with them unchecked; a code listed
// twice would keep its last name.
constexpr NamedCode kAnimNames[] = {
    {110, "stand"},        {111, "turnleft"},         {112, "turnright"},
    {113, "walkleft"},     {114, "walk"},             {115, "walkright"},
    {116, "walkback"},     {117, "fight"},            {118, "hurt"},
    {120, "runleft"},      {121, "run"},              {122, "runright"},
    {123, "sneak"},        {124, "climb"},            {125, "walkup"},
    {126, "walkdown"},     {127, "sidewalkleft"},     {128, "sidewalkright"},
    {131, "wturnleft"},    {132, "wturnright"},       {133, "swimleft"},
    {134, "swim"},         {135, "swimright"},        {140, "diveleft"},
    {141, "dive"},         {142, "diveright"},        {143, "diveup"},
    {144, "divedown"},     {145, "jumphorz"},         {146, "jumpup"},
    {147, "jumpdown"},     {149, "fturnleft"},        {150, "fturnright"},
    {151, "flyleft"},      {152, "fly"},              {153, "flyright"},
    {154, "flyup"},        {155, "flydown"},          {156, "sideflyleft"},
    {157, "sideflyright"}, {158, "flyback"},          {160, "hangleft"},
    {162, "hangright"},    {163, "overhand"},         {165, "stairup"},
    {166, "stairdown"},    {167, "opendoor"},         {170, "eatforage"},
    {171, "higheatforage"}, {176, "eatgrain"},        {177, "higheatgrain"},
    {182, "eatseafood"},   {183, "weatseafood"},      {188, "eatbamboo"},
    {189, "higheatbamboo"}, {190, "eateucalyptus"},   {191, "higheateucalyptus"},
    {200, "dead"},         {202, "rest"},             {204, "watering"},
    {205, "shit"},         {206, "preen"},            {208, "cleanother"},
    {210, "play"},         {211, "impress"},          {216, "scrape"},
    {217, "wallow"},       {218, "copulate"},         {232, "spreen"},
    {249, "perform"},      {250, "walkhindlegs"},     {251, "walkforelegs"},
    {252, "applaud"},      {253, "somersault"},       {254, "backflip"},
    {255, "sideroll"},     {256, "balance"},          {257, "selfbalance"},
    {258, "waveto"},       {259, "courtesy"},         {260, "trainrun"},
    {261, "trainwalkhindlegs"}, {270, "swimtailfin"}, {271, "hitbody"},
    {272, "hittailfin"},   {273, "wsomersault"},      {274, "wbackflip"},
    {276, "wbalance"},     {278, "wwaveto"},          {300, "fill"},
    {307, "repair"},       {404, "jump"},             {409, "divewatch"},
    {411, "ride"},         {413, "drive"},            {414, "watch"},
};

std::vector<const char*> g_names; // index = code
} // namespace

void AnimCodes::_Initialize()
{
    // Assigning also wipes old entries, so a repeated call starts again from nulls.
    g_names.assign(kTableSize, nullptr);
    for (const NamedCode& n : kAnimNames)
        g_names[n.code] = n.name;
}

void AnimCodes::Clear()
{
    g_names.clear();
}

const char* AnimCodes::GetName(int32_t code)
{
    // Tested against the current size and not kTableSize, so that an empty table answers null
    // instead of being read past its end.
    if (code < 0 || static_cast<size_t>(code) >= g_names.size())
        return nullptr;
    return g_names[code];
}

int32_t AnimCodes::GetCount()
{
    return static_cast<int32_t>(g_names.size());
}

bool AnimCodes::IsEatAnim(int32_t code)
{
    return code >= 170 && code <= 199;
}

bool AnimCodes::IsShowAnim(int32_t code)
{
    // The last range also takes in numbers without a name in the list, such as 262 to 269.
    return (code >= 145 && code <= 147) || code == 210 || code == 211 ||
           (code >= 249 && code <= 278);
}

// Each limit belongs to the step above it: 2.9 still gives 211 (impress), 3.0 gives 259
// (courtesy). From 4 up to 5 the answer is 211 again.
AnimCode AnimCodes::GetPerformAnim(float trainingLevel)
{
    if (trainingLevel < 1.0f)
        return AnimCode(210);
    if (trainingLevel < 3.0f)
        return AnimCode(211);
    if (trainingLevel < 4.0f)
        return AnimCode(259);
    if (trainingLevel < 5.0f)
        return AnimCode(211);
    return AnimCode(249);
}

// A level of 3.5 fails the first three tests and gives 261 (trainwalkhindlegs); from 5 up the
// answer is 249, as when performing.
AnimCode AnimCodes::GetTrainingAnim(float trainingLevel)
{
    if (trainingLevel < 1.0f)
        return AnimCode(210);
    if (trainingLevel < 2.0f)
        return AnimCode(260);
    if (trainingLevel < 3.0f)
        return AnimCode(211);
    if (trainingLevel < 4.0f)
        return AnimCode(261);
    if (trainingLevel < 5.0f)
        return AnimCode(146);
    return AnimCode(249);
}

bool AnimCodes::SetUpTables()
{
    _Initialize();
    return AnimTables::SetUp();
}

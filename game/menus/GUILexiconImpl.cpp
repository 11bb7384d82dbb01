#include "game/menus/GUILexiconImpl.h"

TAMBER_DEFINE_SYSTEM(GUILEXICON, GUILexiconImpl)

GUILexiconImpl::GUILexiconImpl() : GUIScreen("lexicon.txt") {}

GUILexiconImpl::~GUILexiconImpl() = default;

bool GUILexiconImpl::Init()
{
    return LoadLayout();
}

void GUILexiconImpl::Show()
{
    OpenModal();
}

void GUILexiconImpl::Hide()
{
    if (IsOpen())
        CloseModal();
}

#include "game/panels/GUIPhotoalbumImpl.h"

TAMBER_DEFINE_SYSTEM(GUIPHOTOALBUM, GUIPhotoalbumImpl)

GUIPhotoalbumImpl::GUIPhotoalbumImpl() : GUIScreen("screenshotlist.txt") {}

GUIPhotoalbumImpl::~GUIPhotoalbumImpl() = default;

bool GUIPhotoalbumImpl::Init()
{
    return LoadLayout();
}

void GUIPhotoalbumImpl::Show()
{
    OpenModal();
}

void GUIPhotoalbumImpl::Hide()
{
    if (IsOpen())
        CloseModal();
}

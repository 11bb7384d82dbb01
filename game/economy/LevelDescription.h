#pragma once
// The current level's texts from the language folder "Objective": title, abstract and
// description.
// TODO: only the title that the save screen presets in the level editor; reading the texts
// comes with the objectives.
#include "game/shell/Singleton.h"

#include <string>

class LevelDescription
{
public:
    LevelDescription() = default;
    virtual ~LevelDescription() = default;

    const std::u16string& GetTitle() const { return m_Title; }
    void SetTitle(const std::u16string& title) { m_Title = title; }

private:
    std::u16string m_Title;
};

TAMBER_DECLARE_SYSTEM(LEVELDESCRIPTION, LevelDescription)

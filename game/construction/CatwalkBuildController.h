#pragma once
// The catwalk drag tool: one straight stretch at the height where the drawing began, whatever
// the ground below; the first successful click builds it and ends the drawing.
#include "game/construction/FenceBuildController.h"

class CatwalkBuildController : public FenceBuildController
{
public:
    CatwalkBuildController() = default;
    ~CatwalkBuildController() override;

    bool Start(ObjectPtr buildObject) override;
    bool Commit(ObjectPtr buildObject) override;

protected:
    bool SamplePath(const ObjectPtr& buildObject, std::vector<NiPoint3>& points) override;

private:
    float m_DeckHeight = 0.0f;
};

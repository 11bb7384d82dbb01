// kfmtool: prints what a KFM file describes (model, animation root, sequences with their
// transitions, blend pairs and chain steps, layer groups), or writes it again in the binary
// form, which is how a text-form KFM file is converted.
//
//   kfmtool file.kfm                 print the description
//   kfmtool -b in.kfm out.kfm        write in.kfm (text or binary form) as binary out.kfm
//
// Paths in the output are stored relative to the output file's folder. Exit code 0 on success, 1
// when a file could not be read or written (the KFM result code is printed), 2 for a wrong
// command line.
#include "engine/animation/KFMTool.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

namespace
{
const char* ResultName(KFMTool::KFMResult eResult)
{
    switch (eResult)
    {
    case KFMTool::Success: return "Success";
    case KFMTool::SequenceNotFound: return "SequenceNotFound";
    case KFMTool::TransitionNotFound: return "TransitionNotFound";
    case KFMTool::WrongTransitionType: return "WrongTransitionType";
    case KFMTool::BlendPairNotFound: return "BlendPairNotFound";
    case KFMTool::NullTextKeys: return "NullTextKeys";
    case KFMTool::ChainStepNotFound: return "ChainStepNotFound";
    case KFMTool::ChainTooLong: return "ChainTooLong";
    case KFMTool::LayerGroupNotFound: return "LayerGroupNotFound";
    case KFMTool::FileNotOpened: return "FileNotOpened";
    case KFMTool::InvalidFile: return "InvalidFile";
    case KFMTool::BadVersion: return "BadVersion";
    }
    return "unknown";
}

const char* TypeName(int32_t iType)
{
    static const char* const kNames[] = {"blend", "morph", "cross-fade", "chain", "default A", "default B", "none"};
    return iType >= 0 && iType <= 6 ? kNames[iType] : "unknown";
}

const char* Text(const char* pc)
{
    return pc ? pc : "(none)";
}

void Print(KFMTool& kTool)
{
    std::printf("model:        %s\n", Text(kTool.GetModelPath()));
    std::printf("full path:    %s\n", Text(kTool.GetFullModelPath()));
    std::printf("model root:   %s\n", Text(kTool.GetModelRoot()));
    const KFMTool::Transition* pkA = kTool.GetDefaultTransitionA();
    const KFMTool::Transition* pkB = kTool.GetDefaultTransitionB();
    std::printf("default A:    %s, %g s\n", TypeName(pkA->GetType()), pkA->GetDuration());
    std::printf("default B:    %s, %g s\n", TypeName(pkB->GetType()), pkB->GetDuration());
    std::printf("sequences:    %u\n", kTool.GetSequenceCount());
    for (int32_t iCode : kTool.GetSequenceIDs())
    {
        const KFMTool::Sequence* pkSequence = kTool.GetSequence(iCode);
        std::printf("  [%d] \"%s\" %s #%d\n", iCode, Text(pkSequence->GetName()), Text(pkSequence->GetFilename()),
                    pkSequence->GetAnimIndex());
        for (NiTMapIterator pos = pkSequence->GetTransitions().GetFirstPos(); pos;)
        {
            int32_t iDest = 0;
            KFMTool::Transition* pkTransition = nullptr;
            pkSequence->GetTransitions().GetNext(pos, iDest, pkTransition);
            const int32_t iType = KFMTool::GetTransitionType(pkTransition);
            std::printf("    -> %d: %s, %g s\n", iDest, TypeName(iType), pkTransition->GetDuration());
            for (uint32_t i = 0; i < pkTransition->GetBlendPairCount(); ++i)
                std::printf("       pair %s -> %s\n", Text(pkTransition->GetBlendPairAt(i)->GetStartKey()),
                            Text(pkTransition->GetBlendPairAt(i)->GetTargetKey()));
            for (uint32_t i = 0; i < pkTransition->GetChainStepCount(); ++i)
                std::printf("       step %d for %g s\n", pkTransition->GetChainStepAt(i).m_iSequenceID,
                            pkTransition->GetChainStepAt(i).m_fDuration);
        }
    }
    std::printf("layer groups: %u\n", kTool.GetLayerGroupCount());
    for (int32_t iGroup : kTool.GetLayerGroupIDs())
    {
        const KFMTool::LayerGroup* pkGroup = kTool.GetLayerGroup(iGroup);
        std::printf("  [%d] \"%s\"\n", iGroup, Text(pkGroup->GetName()));
        for (uint32_t i = 0; i < pkGroup->GetMemberCount(); ++i)
        {
            const KFMTool::LayerGroupMember& k = pkGroup->GetMemberAt(i);
            std::printf("    sequence %d priority %d weight %g ease %g/%g sync %d\n", k.m_iSequenceID, k.m_iPriority,
                        k.m_fWeight, k.m_fEaseInTime, k.m_fEaseOutTime, k.m_iSynchronizeSequenceID);
        }
    }
}
} // namespace

int main(int argc, char** argv)
{
    const bool bConvert = argc == 4 && std::strcmp(argv[1], "-b") == 0;
    if (!bConvert && argc != 2)
    {
        std::fprintf(stderr, "usage: kfmtool file.kfm\n       kfmtool -b in.kfm out.kfm\n");
        return 2;
    }
    // Absolute paths, so that relative sequence paths resolve the same from both files.
    const std::string kIn = std::filesystem::absolute(bConvert ? argv[2] : argv[1]).string();
    KFMToolPtr spTool = new KFMTool;
    const KFMTool::KFMResult eLoad = spTool->LoadFile(kIn);
    if (eLoad != KFMTool::Success)
    {
        std::printf("%s: cannot read: %d %s\n", kIn.c_str(), eLoad, ResultName(eLoad));
        return 1;
    }
    if (!bConvert)
    {
        std::printf("file:         %s\n", kIn.c_str());
        Print(*spTool);
        return 0;
    }
    const std::string kOut = std::filesystem::absolute(argv[3]).string();
    const KFMTool::KFMResult eSave = spTool->SaveFile(kOut, true);
    if (eSave != KFMTool::Success)
    {
        std::printf("%s: cannot write: %d %s\n", argv[3], eSave, ResultName(eSave));
        return 1;
    }
    std::printf("%s: written in the binary form\n", argv[3]);
    return 0;
}

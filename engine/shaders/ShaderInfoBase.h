#pragma once
// The named base of the shader descriptions the libraries hand to the engine (attribute
// descriptors, requirement, shader and library descriptions): a name and a description, both
// stored as counted texts.
#include "engine/main/NiPointer.h"
#include "engine/main/NiRefObject.h"

#include <string>
#include <string_view>

class BinaryStream;

class ShaderInfoBase : public NiRefObject
{
public:
    ShaderInfoBase() = default;
    ~ShaderInfoBase() override;

    virtual const std::string& GetName() const { return m_kName; }
    virtual const std::string& GetDescription() const { return m_kDescription; }
    virtual void SetName(std::string_view kName) { m_kName = kName; }
    virtual void SetDescription(std::string_view kDescription) { m_kDescription = kDescription; }
    // Name and description; false at the first short write or read. A stored empty text
    // leaves the field as it was.
    virtual bool SaveBinary(BinaryStream& kStream);
    virtual bool LoadBinary(BinaryStream& kStream);

private:
    std::string m_kName;
    std::string m_kDescription;
};

typedef NiPointer<ShaderInfoBase> ShaderInfoBasePtr;

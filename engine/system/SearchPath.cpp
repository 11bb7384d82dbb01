#include "engine/system/SearchPath.h"

#include "engine/system/PathParts.h"

void SearchPath::SetFilePath(std::string_view path) { m_filePath = path; }

void SearchPath::SetReferencePath(std::string_view path)
{
    if (path.empty())
    {
        m_referencePath.clear();
        return;
    }
    PathParts parts;
    parts.Split(path);
    m_referencePath = parts.drive + parts.directory;
}

bool SearchPath::Next(std::string& candidate)
{
    PathParts parts;
    parts.Split(m_filePath);
    switch (m_index)
    {
    case 0: // as given
        break;
    case 1: // the bare name, relative to the working folder
        parts.drive.clear();
        parts.directory.clear();
        break;
    case 2: // the file's own relative location below the reference folder
        parts.drive.clear();
        parts.subDirectory = parts.directory;
        parts.directory = m_referencePath;
        break;
    case 3: // the bare name in the reference folder
        parts.drive.clear();
        parts.directory = m_referencePath;
        break;
    default:
        return false;
    }
    ++m_index;
    candidate = parts.Make();
    return true;
}

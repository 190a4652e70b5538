// The user-data owner: it answers the writable folder, where every save file lives.
#pragma once

#include <string>
#include <utility>

class UserDataPlayer {
public:
    /// Answers `docPath` (the writable folder, with its trailing "/").
    explicit UserDataPlayer(std::string docPath) : m_docPath(std::move(docPath)) {}
    /// The writable folder, ending with "/".
    const std::string& getUserDocPath() const { return m_docPath; }

private:
    std::string m_docPath;
};

#pragma once
// Collects the files an archive or folder hands to its enumerator.
#include <vector>

#include "vfs/archive.h"

namespace vfstest {

class Lister : public VFS::FileEnumerator {
public:
    void addFile(const VFS::FilePtr& file) override { files.push_back(file); }
    std::vector<VFS::FilePtr> files;
};

}  // namespace vfstest

#pragma once
// Screenshots of the composed frame: a request (Print screen) is kept until the next frame has
// been composed, and each is written as a bitmap into the run folder's "screenshots" before the
// frame is presented.
#include <string>

#include "platform/graphics/d3d9.h"

class Screenshots {
public:
    void request() { ++m_requested; }
    bool requested() const { return m_requested > 0; }
    // Writes the requested ones from the device's back buffer and forgets the requests.
    void writeRequested(IDirect3DDevice9* device);
    // The file the last screenshot went to (empty before the first).
    const std::string& lastName() const { return m_lastName; }

private:
    int m_requested = 0;
    std::string m_lastName;
};

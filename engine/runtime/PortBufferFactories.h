#pragma once

#include "CGlobalBuffer.h"
#include "CISenseHT.h"
#include "CRingBuffer.h"
#include "CSingleBuffer.h"
#include "IPortFactory.h"

// The buffer factories of the built-in port types; the PID does not matter
// to any of them.
class CRingBufferFactory : public IPortFactory {
public:
    IPortBase* Create(int) override { return new CRingBuffer(); }
};

class CSingleBufferFactory : public IPortFactory {
public:
    IPortBase* Create(int) override { return new CSingleBuffer(); }
};

class CISenseHTBufferFactory : public IPortFactory {
public:
    IPortBase* Create(int) override { return new CISenseHT(); }
};

class CGlobalBufferFactory : public IPortFactory {
public:
    IPortBase* Create(int) override { return new CGlobalBuffer(); }
};

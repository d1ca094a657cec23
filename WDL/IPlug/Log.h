// The framework's trace calls. The plug-in writes no log: they do nothing.
#pragma once

void Trace(const char* location, int line, const char* format, ...);

// Names of binding opcodes, selectors, properties and scopes for the trace: always "".
const char* VSTOpcodeStr(int opCode);
const char* AUSelectStr(int select);
const char* AUPropertyStr(int propID);
const char* AUScopeStr(int scope);

#define TRACE Trace(__FUNCTION__, __LINE__, "")

// The application object: receives the note engine's input notes and runs the key areas.
#pragma once

#include "NoteEngineListener.h"
#include "Processor.h"

class Application : public NoteEngineListener, public Processor {
public:
    using Processor::Processor;
};

// Compiling an equations file for a task (GiNaC): the file is parsed
// against the task's data files (model/equations/EquationsParser.h) and
// every quantity the run asks for is compiled into the tapes of
// CompiledEquations (model/equations/CompiledEquations.h), the derivatives
// as tangents on the tapes (model/equations/Compile.h). This is the work of
// the equations module; the program evaluates the result without GiNaC.
#pragma once

#include <string>

#include "model/Model.h"
#include "model/equations/CompiledEquations.h"

// name: the file's name in messages; text: its contents. Raises VexaError
// with the file, line and column, or for the limits of the compilation.
CompiledEquations CompileEquations(const std::string& name, const std::string& text,
                                   const ModelTask& task);

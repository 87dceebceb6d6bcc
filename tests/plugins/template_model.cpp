// The plug-in source of the New task templates, built as a test plug-in so
// that a task made from the templates can be run.
#include "../../shell/templates/model_plugin.cpp"

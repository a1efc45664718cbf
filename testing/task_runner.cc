#include "testing/task_runner.h"

#include "uForms.h"

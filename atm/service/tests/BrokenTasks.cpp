// Broken task libraries for the tests: built once with ZEL_NO_EXPORT (no
// CreateTask at all) and once without (a CreateTask that makes nothing).

class qCOS_Task;

#ifdef ZEL_NO_EXPORT
extern "C" __attribute__((visibility("default"))) int NotCreateTask() { return 0; }
#else
extern "C" __attribute__((visibility("default"))) qCOS_Task* CreateTask(qCOS_Task*, const char*) {
  return nullptr;
}
#endif

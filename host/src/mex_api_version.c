/* Compiled into every module by the build: tells the host which array
 * interface the module was built against (separate real data, 64-bit sizes). */
/* No host header needed: the signature is fixed by every host. */

#define CELLSIM_BUILT_BY_RELEASE 0x2017b
#define CELLSIM_TARGET_API_VERSION 0x07300000

__attribute__((visibility("default"))) void mexfilerequiredapiversion(unsigned int* builtByRelease,
                                                                     unsigned int* targetApiVersion) {
  *builtByRelease = CELLSIM_BUILT_BY_RELEASE;
  *targetApiVersion = CELLSIM_TARGET_API_VERSION;
}

// The test machine: a fresh temporary prefix with the real registry store and INI files, and fakes
// for what is nondeterministic or dangerous.
#pragma once

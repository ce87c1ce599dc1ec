#pragma once

class TestEnv;

// Copies the build's English translation into the test's application folder, where the language
// switch looks for it; false when the build has none.
bool installEnglishTranslation(const TestEnv& env);

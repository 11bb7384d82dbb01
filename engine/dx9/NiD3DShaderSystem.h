#pragma once
// The process-wide parts of the shader runtime: the object pools (made at the renderer
// library's start-up, destroyed at its shut-down) and the binding of the shader classes to the
// renderer, its device and its render-state manager.
class NiDX9Renderer;

// Once by the renderer's initialisation after the render-state manager exists: binds the pass,
// texture-stage, stage-state and state-group classes, initialises the manager's states and
// hands the device limits to the passes; the shader factory makes its shaders for the renderer.
void InitShaderSystem(NiDX9Renderer* pkRenderer);
// The renderer's destruction: every class drops renderer, device and manager; the shader
// factory lets go of its shaders and the renderer.
void DetachShaderSystem();
// The pass and texture-stage pools.
void InitShaderPools();
void ShutdownShaderPools();
// Library start-up and shut-down of the shader runtime's shared objects: the pools and the
// shader factory, installed as the process-wide one.
void StartShaderRuntime();
void StopShaderRuntime();

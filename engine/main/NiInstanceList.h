#pragma once
// Process-wide lists of live instances (textures, blit sources): each object links itself at
// the tail when it is made and unlinks itself when it dies. The caller holds the list's lock;
// the links are named by member pointers so that they can stay private to their class.

template <class T>
void LinkInstanceAtTail(T* pkObject, T* T::*pPrev, T* T::*pNext, T*& rpkHead, T*& rpkTail)
{
    pkObject->*pPrev = rpkTail;
    if (rpkTail)
        rpkTail->*pNext = pkObject;
    else
        rpkHead = pkObject;
    rpkTail = pkObject;
}

template <class T>
void UnlinkInstance(T* pkObject, T* T::*pPrev, T* T::*pNext, T*& rpkHead, T*& rpkTail)
{
    if (pkObject->*pPrev)
        (pkObject->*pPrev)->*pNext = pkObject->*pNext;
    else
        rpkHead = pkObject->*pNext;
    if (pkObject->*pNext)
        (pkObject->*pNext)->*pPrev = pkObject->*pPrev;
    else
        rpkTail = pkObject->*pPrev;
}
